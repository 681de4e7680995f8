// Ini files: any bytes parsed and written back unchanged, and a value set in them read back.
#include <QCoreApplication>

#include "core/settings/IniFile.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  IniFile ini = IniFile::parse(bytes);
  FUZZ_CHECK(ini.toBytes() == bytes);  // nothing of ours changed: the file comes back as it was

  const QString section = QStringLiteral("\\Software\\Velmoran\\Pictorel");
  const QString value = QString::fromUtf8(bytes.left(64)).simplified();
  ini.setValue(section, QStringLiteral("Dossier Images"), value);
  const IniFile again = IniFile::parse(ini.toBytes());
  FUZZ_CHECK(again.value(section, QStringLiteral("dossier images")) == value);
  FUZZ_CHECK(again.toBytes() == ini.toBytes());
  return 0;
}
