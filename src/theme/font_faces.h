#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vireo {

// One embedded font file as the font system registered it: the family names
// it answers to and its weight (the file's own, from its OS/2 table).
struct EmbeddedFace {
    QStringList families;
    int weight = 400;
};

// The family name to ask for to draw `family` at `weight` from its embedded
// face. Windows' font system (GDI) keeps at most a regular and a bold face
// under one family name: a file of another weight (a semibold, an extra
// bold) is registered under a name of its own ("IBM Plex Sans SemiBold"),
// and asking for the shared name at that weight draws the nearest of the
// two (the bold) instead. Fontconfig does the same for a file that carries
// no typographic family name (the mono semibold), and draws a made-up bold
// of the regular. So the name returned is the one among the face's names,
// beginning with `family`, that no embedded face of another weight answers
// to; `family` itself when there is none (a regular or bold face) or when no
// face of that weight is embedded.
QString faceFamily(const QList<EmbeddedFace>& faces, const QString& family, int weight);

// The faces loadFonts registered, in the order it registered them.
const QList<EmbeddedFace>& embeddedFaces();
void addEmbeddedFace(EmbeddedFace face);

}  // namespace vireo
