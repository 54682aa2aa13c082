/*
 * Assembles a row of logo, name and subtitle once, in the constructor. After that only the
 * subtitle changes: a language change reaches changeEvent(), which calls retranslate() to set the
 * text again.
 */
#include "widgets/brand_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {
namespace {

constexpr int kLogoSize = 34;

// The logo with rounded corners.
QPixmap roundedLogo(int size, qreal ratio) {
    const QPixmap source = QPixmap(QStringLiteral(":/assets/images/vireo_logo.png"))
                               .scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Takes the scaled size rather than the square, so the corners follow the real edges of a logo
    // that is not square.
    QPixmap rounded(source.size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The pixmap has no ratio set yet, so painting is in device pixels and the radius is scaled
    // too: 8 becomes 12 at a ratio of 1.5.
    clip.addRoundedRect(QRectF(rounded.rect()), 8 * ratio, 8 * ratio);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, source);
    painter.end();
    // Set only after painting: with a ratio of 1.5, a pixmap 51 pixels wide then counts as 34
    // logical ones, which fits the label.
    rounded.setDevicePixelRatio(ratio);
    return rounded;
}

}  // namespace

BrandHeader::BrandHeader(Tone tone, QWidget* parent) : QWidget(parent), m_subtitle(new QLabel(this)) {
    setObjectName(QStringLiteral("brandHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("brandLogo"));
    logo->setPixmap(roundedLogo(kLogoSize, devicePixelRatioF()));
    logo->setFixedSize(kLogoSize, kLogoSize);
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    // The brand's name, the same in every language.
    auto* name = new QLabel(QStringLiteral("VIREO"), this);  // l10n: same in both languages
    typography::heading(16, tone == Tone::dark ? colors::surface : colors::text).applyTo(name);
    m_subtitle->setObjectName(QStringLiteral("brandSubtitle"));
    typography::label(10.5, 600, colors::textMuted).applyTo(m_subtitle);
    names->addWidget(name);
    names->addWidget(m_subtitle);
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addLayout(names, 1);
    // Gives the subtitle its first text, since a LanguageChange event comes only with a later
    // switch.
    retranslate();
}

BrandHeader::~BrandHeader() = default;

void BrandHeader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void BrandHeader::retranslate() { m_subtitle->setText(tr("AGENTE DE IMPRESIÓN")); }

}  // namespace vireo
