#pragma once

class QTextCodec;

namespace lum::fundamentals {

// UTF-8 that keeps every byte: a byte that does not begin a well-formed sequence decodes to the lone
// surrogate U+DC80..U+DCFF that carries it, and encodes back to that byte, as "surrogate escape"
// decoders do. Other lone surrogates encode as '?'. One instance for the process, owned by Qt.
QTextCodec* surrogateEscapeCodec();

// Makes surrogateEscapeCodec the locale's codec, through which Qt turns file names and the command line
// into text and back, so that a folder or an argument that is not UTF-8 keeps its bytes. Call first thing
// in main: before any thread, and before applicationDirPath, which keeps its first answer.
void installSurrogateEscapeLocaleCodec();

}  // namespace lum::fundamentals
