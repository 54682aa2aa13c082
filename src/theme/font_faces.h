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

// What to ask the font system for to draw a family at a weight.
struct FaceRequest {
    QString family;
    int weight = 400;
};

// How to reach `family` at `weight` from its embedded face. Windows' font
// system (GDI) keeps at most a regular and a bold face under one family
// name: a file of another weight (a semibold, an extra bold) is a family of
// its own to it ("IBM Plex Sans SemiBold"), and asking for the shared name
// at that weight draws the nearest of the two (the bold) instead; fontconfig
// does the same with a file that carries no typographic family name (the
// mono semibold) and makes a bold up from the regular. Such a face is asked
// for by its own name at the regular weight, which is what it is within that
// family: asked for at its real weight, Wine's font system thickens it
// further as if it were a regular face drawn bold. A face that answers to
// `family` itself, or a weight with no embedded face, is asked for as given.
FaceRequest faceRequest(const QList<EmbeddedFace>& faces, const QString& family, int weight);

// The faces loadFonts registered, in the order it registered them.
const QList<EmbeddedFace>& embeddedFaces();
void addEmbeddedFace(EmbeddedFace face);

}  // namespace vireo
