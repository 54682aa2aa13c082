/*
 * Judges typed text by its form alone, with no lookup on the network. Each pattern must match the
 * whole text and is built once, at its first use; isValidHost joins the address checks with the
 * host name pattern.
 */
#include "features/printers/printer_host_rules.h"

#include <QRegularExpression>

namespace vireo::printers {
namespace {

// [0-9] rather than \d: Qt's \d also takes the digits of other scripts.
// anchoredPattern: "$" alone would let a final line break through.
const QRegularExpression& ipv4Pattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})")));
    return pattern;
}

const QRegularExpression& hostnamePattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?(\\.[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?)*")));
    return pattern;
}

const QRegularExpression& ipv6Pattern() {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F:]+")));
    return pattern;
}

const QRegularExpression& dottedNumbersPattern() {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+")));
    return pattern;
}

}  // namespace

bool isValidIpv4(const QString& text) {
    const QRegularExpressionMatch match = ipv4Pattern().match(text);
    if (!match.hasMatch()) return false;
    for (int group = 1; group <= 4; ++group) {
        // The pattern caps a group at three digits, so toInt cannot overflow: 999 matches but
        // fails here, 010 reads as 10 and passes.
        if (match.capturedView(group).toInt() > 255) return false;
    }
    return true;
}

bool isValidIpv6(const QString& text) {
    QStringView address(text);
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')) &&
        address.size() >= 2) {
        // "[::1]" is tested as "::1"; "[]" becomes empty and fails for want of a colon.
        address = address.sliced(1, address.size() - 2);
    }
    return address.contains(QLatin1Char(':')) && ipv6Pattern().match(address).hasMatch();
}

bool isValidHost(const QString& text) {
    if (isValidIpv4(text) || isValidIpv6(text)) return true;
    if (dottedNumbersPattern().match(text).hasMatch()) return false;
    return hostnamePattern().match(text).hasMatch();
}

}  // namespace vireo::printers
