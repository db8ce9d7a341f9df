#include "platform/mfc/ansi_code_page.h"

namespace kelvo_mfc {

#if defined(_WIN32)

int WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut) {
    if (nLength <= 0) return 0;
    const int nBytes = WideCharToMultiByte(CP_ACP, 0, pwch, nLength, nullptr, 0, nullptr, nullptr);
    if (pszOut == nullptr || nBytes <= 0) return nBytes;
    return WideCharToMultiByte(CP_ACP, 0, pwch, nLength, pszOut, nBytes, nullptr, nullptr);
}

int AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut) {
    if (nLength <= 0) return 0;
    const int nUnits = MultiByteToWideChar(CP_ACP, 0, pch, nLength, nullptr, 0);
    if (pwchOut == nullptr || nUnits <= 0) return nUnits;
    return MultiByteToWideChar(CP_ACP, 0, pch, nLength, pwchOut, nUnits);
}

#else

namespace {

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes the UTF-8 form of one code point; returns its byte count.
int PutUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        if (out) out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        if (out) {
            out[0] = static_cast<char>(0xC0 | (cp >> 6));
            out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        return 2;
    }
    if (cp < 0x10000) {
        if (out) {
            out[0] = static_cast<char>(0xE0 | (cp >> 12));
            out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        return 3;
    }
    if (out) {
        out[0] = static_cast<char>(0xF0 | (cp >> 18));
        out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return 4;
}

// Decodes one UTF-8 sequence at pch; stores the code point (U+FFFD for an
// invalid sequence) and returns the number of bytes it takes, at least one.
int TakeUtf8(const unsigned char* pch, int nLeft, uint32_t* pcp) {
    const unsigned char lead = pch[0];
    int nTrail;
    uint32_t cp;
    uint32_t minimum;
    if (lead < 0x80) {
        *pcp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        nTrail = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        nTrail = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        nTrail = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        *pcp = 0xFFFD;
        return 1;
    }
    for (int i = 1; i <= nTrail; ++i) {
        if (i >= nLeft || (pch[i] & 0xC0) != 0x80) {
            *pcp = 0xFFFD;
            return i;
        }
        cp = (cp << 6) | (pch[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *pcp = 0xFFFD;
        return nTrail + 1;
    }
    *pcp = cp;
    return nTrail + 1;
}

}  // namespace

int WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut) {
    int nBytes = 0;
    for (int i = 0; i < nLength; ++i) {
        uint32_t unit = pwch[i];
        uint32_t cp = unit;
        if (IsHighSurrogate(unit) && i + 1 < nLength && IsLowSurrogate(pwch[i + 1])) {
            cp = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint32_t>(pwch[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            cp = '?';
        }
        nBytes += PutUtf8(cp, pszOut ? pszOut + nBytes : nullptr);
    }
    return nBytes;
}

int AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(pch);
    int nUnits = 0;
    int i = 0;
    while (i < nLength) {
        uint32_t cp;
        i += TakeUtf8(bytes + i, nLength - i, &cp);
        if (cp >= 0x10000) {
            if (pwchOut) {
                pwchOut[nUnits] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
                pwchOut[nUnits + 1] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
            nUnits += 2;
        } else {
            if (pwchOut) pwchOut[nUnits] = static_cast<WCHAR>(cp);
            nUnits += 1;
        }
    }
    return nUnits;
}

#endif

}  // namespace kelvo_mfc
