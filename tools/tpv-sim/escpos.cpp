/*
 * Turns UTF-8 text into receipt printer bytes and back, and carries such bytes as base64.
 * buildTicket and drawerKick write command sequences; renderText walks a stream of them, collects
 * the printable bytes and has decodeCp858 turn each run into text. Encoding and decoding search
 * the same kCp858 table from opposite sides, so a character added there works both ways. Nothing
 * but constant tables is shared between calls, so the functions need no particular order.
 */
#include "escpos.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tpvsim::escpos {
namespace {

// Code page 858 above 0x7F, only the characters Spanish and Catalan tickets use.
const std::array<std::pair<char32_t, unsigned char>, 36> kCp858 = {{
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85}, {U'ç', 0x87},
    {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B}, {U'î', 0x8C}, {U'É', 0x90}, {U'ô', 0x93},
    {U'ö', 0x94}, {U'ò', 0x95}, {U'û', 0x96}, {U'ù', 0x97}, {U'Ü', 0x9A}, {U'á', 0xA0}, {U'í', 0xA1},
    {U'ó', 0xA2}, {U'ú', 0xA3}, {U'ñ', 0xA4}, {U'Ñ', 0xA5}, {U'ª', 0xA6}, {U'º', 0xA7}, {U'¿', 0xA8},
    {U'¡', 0xAD}, {U'Á', 0xB5}, {U'À', 0xB7}, {U'È', 0xD4}, {U'€', 0xD5}, {U'Í', 0xD6}, {U'Ó', 0xE0},
    {U'·', 0xFA},
}};

// The lead byte tells how many bytes follow, and each of those adds six bits. "é" arrives as C3
// A9: C3 & 1F gives 3, and (3 << 6) | 29 gives E9, its code point.
std::u32string toUtf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        size_t extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        // The bound on i + k keeps a sequence cut short by the end of the string from reading past
        // it.
        for (size_t k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// The inverse of toUtf32, with the length chosen by range: "€" (20AC) needs three bytes and
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encodeCp858(const std::string& utf8) {
    std::string out;
    for (char32_t cp : toUtf32(utf8)) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // The replacement is per code point, not per UTF-8 byte, so an unknown character takes one
        // column on paper.
        char mapped = '?';
        for (const auto& [unicode, byte] : kCp858) {
            if (unicode == cp) mapped = static_cast<char>(byte);
        }
        out.push_back(mapped);
    }
    return out;
}

std::string decodeCp858(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        // A high byte the table lacks, such as 86, reads as "?", so decoding does not restore
        // every possible byte.
        char32_t cp = U'?';
        for (const auto& [unicode, byte] : kCp858) {
            if (byte == b) cp = unicode;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string renderText(const std::string& bytes) {
    std::string text;
    std::string run;  // printable bytes waiting to be decoded
    // Must run before anything else is added to the text, or a marker or line feed would land
    // ahead of the characters printed before it.
    auto flush = [&] {
        text += decodeCp858(run);
        run.clear();
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The loop's own ++i passes the ESC or GS byte, so n counts only what follows it: 1 for
        // ESC @, 4 for ESC p with its three parameters. Skipping beyond the end just ends the
        // loop.
        auto skip = [&](size_t n) { i += n; };
        if (b == 0x1B && i + 1 < bytes.size()) {  // ESC
            const char cmd = bytes[i + 1];
            switch (cmd) {
                case '@': skip(1); break;
                case 'p': flush(); text += "[cajón]\n"; skip(4); break;
                case 'd': {
                    flush();
                    // Read as unsigned, because a count above 127 could otherwise turn negative
                    // and then become a huge size.
                    const int n = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
                    text.append(static_cast<size_t>(n), '\n');
                    skip(2);
                    break;
                }
                default: skip(2); break;  // ESC ! n, ESC E n, ESC a n, ESC t n, ESC - n …
            }
        } else if (b == 0x1D && i + 1 < bytes.size()) {  // GS
            const char cmd = bytes[i + 1];
            if (cmd == 'V') {
                flush();
                text += "------------------------ ✂ ------------------------\n";
                // Cut modes from 65 up carry one more byte, the feed. The cut of buildTicket uses
                // 42 hex, which is 66, so three bytes are skipped; a plain mode 0 skips two.
                const int m = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
                skip(m >= 65 ? 3 : 2);
            } else {
                skip(2);  // GS ! n and similar
            }
        } else if (b == '\n') {
            flush();
            text += '\n';
        } else if (b >= 0x20 && b != 0x7F) {
            run.push_back(static_cast<char>(b));
        }
    }
    flush();
    return text;
}

std::string buildTicket(const std::vector<TicketLine>& lines, bool cut, int feedLines) {
    std::string out = "\x1b@\x1bt\x13";  // init, code page 858
    for (const TicketLine& line : lines) {
        // The length is explicit because the "off" forms end in a zero byte, where a C string
        // would stop. The literal is split because "a" is a hex digit and would be taken into the
        // \x1b escape.
        out += line.centered ? std::string("\x1b" "a\x01", 3) : std::string("\x1b" "a\x00", 3);
        out += line.bold ? std::string("\x1b" "E\x01", 3) : std::string("\x1b" "E\x00", 3);
        out += encodeCp858(line.text);
        out += '\n';
    }
    out += std::string("\x1b" "E\x00" "\x1b" "a\x00", 6);
    // The feed travels as a single byte, so only 0 to 255 lines can be expressed.
    out += std::string("\x1b" "d", 2) + static_cast<char>(feedLines);
    if (cut) out += std::string("\x1d" "V\x42\x00", 4);
    return out;
}

std::string drawerKick() { return std::string("\x1b@\x1bp\x00\x19\xfa", 7); }

std::string base64Encode(const std::string& bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes are left over. "M" (4D) gives the indexes 19 and 16 and so "TQ=="; two
    // bytes give three characters and one "=".
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict decoding: a line break or space is refused like any other character outside the alphabet.
// On false, `out` may already hold the bytes decoded so far. Empty text succeeds with empty
// output.
bool base64Decode(const std::string& text, std::string& out) {
    out.clear();
    uint32_t buffer = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return false;
        const char* at = nullptr;
        for (const char* p = kAlphabet; *p != 0; ++p) {
            if (*p == c) at = p;
        }
        if (at == nullptr) return false;
        buffer = (buffer << 6) | uint32_t(at - kAlphabet);
        bits += 6;
        // At most 6 bits wait between characters. For "TQ==", T leaves 6 bits; Q makes 12 with the
        // value 1232, and 1232 >> 4 is 4D, "M". Older bits shifted out of the buffer have already
        // been written.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return padding <= 2 && (text.size() % 4 == 0);
}

}  // namespace tpvsim::escpos
