// Command lines and command lists: any text, as a command-list file and as tokens.
#include <QCoreApplication>

#include "core/settings/params.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TparamList fromFile = NewCommandListFromFile(InputAsFile(data, size, QStringLiteral(".txt")));
  for (const TparamObject& command : fromFile)
    FUZZ_CHECK(command.Prefix == u'+' || command.Prefix == u'-' || command.Prefix == u'/');

  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QString rest = text;
  for (int tokens = 0; !rest.isEmpty() && tokens < 10000; ++tokens) {
    const qsizetype before = rest.size();
    NextToken(rest);
    FUZZ_CHECK(rest.size() < before);  // every token takes something off
  }
  const qsizetype half = text.size() / 2;
  WildcardMatch(text.left(half), text.mid(half));
  return 0;
}
