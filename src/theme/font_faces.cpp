#include "theme/font_faces.h"

#include <algorithm>

namespace vireo {
namespace {

QList<EmbeddedFace>& registry() {
    static QList<EmbeddedFace> faces;
    return faces;
}

bool ofFamily(const QString& name, const QString& family) {
    return name == family || name.startsWith(family + QLatin1Char(' '));
}

}  // namespace

QString faceFamily(const QList<EmbeddedFace>& faces, const QString& family, int weight) {
    for (const EmbeddedFace& face : faces) {
        if (face.weight != weight) continue;
        for (const QString& name : face.families) {
            if (!ofFamily(name, family)) continue;
            const bool shared =
                std::any_of(faces.begin(), faces.end(), [&](const EmbeddedFace& other) {
                    return other.weight != weight && other.families.contains(name);
                });
            if (!shared) return name;
        }
    }
    return family;
}

const QList<EmbeddedFace>& embeddedFaces() {
    return registry();
}

void addEmbeddedFace(EmbeddedFace face) {
    registry().append(std::move(face));
}

}  // namespace vireo
