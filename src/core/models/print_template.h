/*
 * Describes a print template as a plain value: its paper, its document type, optional header and
 * footer lines, and copies per document type. Parsing goes through the FromWire functions, which
 * answer unknown text with the same values the fields start with.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vireo {

enum class TemplateMedia { thermal50, thermal58, thermal80 };
enum class TemplateDocumentType { ticket, receipt };

QString templateMediaToWire(TemplateMedia value);
TemplateMedia templateMediaFromWire(const QString& text);  // unknown → thermal80
QString documentTypeToWire(TemplateDocumentType value);
TemplateDocumentType documentTypeFromWire(const QString& text);  // "receipt", else ticket

struct PrintTemplate {
    qint64 id = 0;
    QString name;
    TemplateDocumentType documentType = TemplateDocumentType::ticket;
    TemplateMedia media = TemplateMedia::thermal80;
    // For these four lines, nullopt means the template gives no text, which stays distinct from an
    // empty line.
    std::optional<QString> header1;
    std::optional<QString> header2;
    std::optional<QString> footer1;
    std::optional<QString> footer2;
    // The counts are separate because "copies" in the JSON holds one number per document type.
    qint64 ticketCopies = 1;
    qint64 receiptCopies = 1;
    bool isActive = false;

    static PrintTemplate fromJson(const Json& json);

    bool operator==(const PrintTemplate&) const = default;
};

}  // namespace vireo
