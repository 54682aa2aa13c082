#pragma once

#include <QColor>

namespace vireo {

// The colour roles. Everything the agent draws names one of these; no other
// file spells a colour.
namespace colors {
// Meaning.
inline const QColor brand{0x0087CC};
inline const QColor brandText{0x0077B3};
inline const QColor brandTint{0xEAF6FC};
inline const QColor danger{0xDC2626};
inline const QColor dangerTint{0xFDECEC};
inline const QColor success{0x16A34A};
inline const QColor successTint{0xEAF7EE};
inline const QColor warning{0xB4790E};
inline const QColor warningTint{0xFDF3E3};
inline const QColor connectedOnDark{0x3DD68C};
// Text and lines on light surfaces.
inline const QColor text{0x16232E};
inline const QColor textSecondary{0x516272};
inline const QColor textMuted{0x8A97A3};
inline const QColor lines{0xE3E8ED};
inline const QColor cardEdge{0xD5DCE2};  // a card's bottom border, standing in for its faint shadow
inline const QColor surface{0xFFFFFF};
inline const QColor page{0xF5F7F9};
inline const QColor switchOff{0xD7DEE4};
inline const QColor knobShadow{0, 0, 0, 30};
// The dark chrome (sidebar, compact top bar, splash, pairing backdrop).
inline const QColor chrome{0x0A1F2E};
inline const QColor chromeGlow{0x0E3A57};      // the lighter centre of the pairing backdrop
inline const QColor textOnDark{0xC9D3DB};
inline const QColor dangerOnDark{0xF28B8B};    // a destructive link on the dark chrome
inline const QColor panelOnDark{255, 255, 255, 13};   // 5 %: the sidebar's information box
inline const QColor dividerOnDark{255, 255, 255, 26}; // 10 %
// Layers over the window.
inline const QColor busyScrim{0, 0, 0, 51};    // 20 %
inline const QColor dialogScrim{0, 0, 0, 77};  // 30 %
inline const QColor drawerScrim{0, 0, 0, 71};  // 28 %: behind a form drawer
inline const QColor toastShadow{0, 0, 0, 46};  // 18 %
}  // namespace colors

}  // namespace vireo
