#pragma once

#include <string>

namespace text::test {

// Code units and the bytes that Windows gives them in code page 1252. Checked
// against the encoder on every target, and against the system's own conversion
// on Windows.
struct TCp1252Case {
  std::u16string Text;
  std::string Bytes;
};

inline const TCp1252Case kCp1252Cases[] = {
    // The five C1 controls that the code page leaves unassigned keep their byte.
    {u"\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d"},
    // The other C1 controls have no byte, among them the codes that ä, Ä, ö, Ö and
    // Ü report (132, 142, 148, 153, 154).
    {u"\u0080\u0084\u008e\u0094\u0099\u009a\u009f", "???????"},
    // ASCII and Latin-1 keep their byte, the seven umlauts among them.
    {u"A~\u007f\u00a0\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00ff", "A~\x7f\xa0\xc4\xd6\xdc\xe4\xf6\xfc\xdf\xff"},
    {std::u16string(u"\0x", 2), std::string("\0x", 2)},
    // The code page's own characters of 0x80 to 0x9F.
    {u"\u20ac\u201e\u2026\u0160\u0178", "\x80\x84\x85\x8a\x9f"},
    // Best fit: letters with marks give the bare letter, a fullwidth letter its
    // ASCII letter, a dash the hyphen.
    {u"\u0100x\u0101\u0141\u0107\uff21\u2010", "Ax\x61LcA-"},
    // No byte: letters of other scripts, a lone surrogate, a character above
    // U+FFFF (one "?" for each half).
    {std::u16string{0x0416, 0x4e2d, 0xd800, 0xd83d, 0xde00}, "?????"},
};

}  // namespace text::test
