/*
 * Keeps the process-wide list of embedded faces and works out from such a list which family name
 * and weight reach a given face.
 */
#include "theme/font_faces.h"

#include <QFont>

namespace vireo {
namespace {

QList<EmbeddedFace>& registry() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static QList<EmbeddedFace> faces;
    return faces;
}

}  // namespace

FaceRequest faceRequest(const QList<EmbeddedFace>& faces, const QString& family, int weight) {
    const QString prefix = family + QLatin1Char(' ');
    QString ownName;
    for (const EmbeddedFace& face : faces) {
        if (face.weight != weight) continue;
        // An exact family match wins at once, even over an own name found earlier in the list.
        if (face.families.contains(family)) return {family, weight};
        for (const QString& name : face.families) {
            // The space in the prefix keeps out families that merely begin with the same letters.
            // "IBM Plex Sans" at 600 finds "IBM Plex Sans SemiBold", which is then asked for at
            // 400.
            if (ownName.isEmpty() && name.startsWith(prefix)) ownName = name;
        }
    }
    if (ownName.isEmpty()) return {family, weight};
    return {ownName, QFont::Normal};
}

const QList<EmbeddedFace>& embeddedFaces() {
    return registry();
}

void addEmbeddedFace(EmbeddedFace face) {
    registry().append(std::move(face));
}

}  // namespace vireo
