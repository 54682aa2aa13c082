#pragma once

#include <QString>

namespace vireo::printers {

// What the printer form accepts as a printer's address, tried in this order:
// an IPv4 address, an IPv6 address, a host name.

// Four dot-separated decimal groups of one to three digits, each at most 255
// (leading zeros allowed).
bool isValidIpv4(const QString& text);
// Hexadecimal digits and colons with at least one colon, optionally in square
// brackets. The groups are not counted: the printer's own stack refuses what
// is not an address. Zone suffixes and IPv4 tails are refused.
bool isValidIpv6(const QString& text);
// An IPv4 or IPv6 address, or a host name: labels of ASCII letters, digits and
// hyphens joined by single dots, each beginning and ending with a letter or a
// digit. Four dot-separated numbers are an IPv4 address or nothing: "10.0.0.256"
// is a mistyped address, never a name.
bool isValidHost(const QString& text);

}  // namespace vireo::printers
