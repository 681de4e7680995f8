// Scene files: any bytes read as a scene file, and scene files written from the input read back
// with the same scene starts.
#include <QCoreApplication>
#include <string>
#include <vector>

#include "core/formats/SceneFile.h"
#include "core/sources/SceneFileReader.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

uint32_t take32(const uint8_t*& data, size_t& size) {
  uint32_t value = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) value |= uint32_t(*data) << (8 * i);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 1. Read as it is.
  const QString asRead = InputAsFile(data, size, QStringLiteral(".scn"));
  if (const auto scenes = ReadSceneStarts(asRead)) {
    for (uint32_t frame : {0u, 1u, 1000u, 0xFFFFFFFFu}) {
      PreviousSceneStart(*scenes, frame);
      NextSceneStart(*scenes, frame);
    }
  }

  // 2. Written back: a path, the first scene change and scenes from the input, then read.
  const size_t pathLength = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
  const std::string path(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), pathLength);
  const uint8_t* rest = data + (size > 0 ? 1 + pathLength : 0);
  size_t left = size > 0 ? size - 1 - pathLength : 0;
  const uint32_t firstChange = take32(rest, left);
  std::vector<std::pair<uint32_t, uint32_t>> scenes;
  while (left >= 8 && scenes.size() < 64) {
    const uint32_t start = take32(rest, left);
    scenes.emplace_back(start, take32(rest, left));
  }
  const std::string written =
      (QDir::tempPath() + QStringLiteral("/pictorel-fuzz-%1-written.scn")
                              .arg(QCoreApplication::applicationPid()))
          .toStdString();
  TSceneFileWriter writer;
  if (!writer.Create(written)) return 0;
  writer.WriteHeader(path);
  writer.WriteFirstRecord(firstChange);
  for (const auto& [start, length] : scenes) writer.WriteFollowingRecord(start, length);
  writer.PatchCount(uint16_t(scenes.size() + 1));
  FUZZ_CHECK(writer.Close() && writer.Ok());

  const auto back = ReadSceneStarts(QString::fromStdString(written));
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(back->SceneCount == scenes.size() + 1);
  FUZZ_CHECK(back->FirstFrames.size() == scenes.size() + 1);
  FUZZ_CHECK(back->FirstFrames[0] == firstChange);
  for (size_t i = 0; i < scenes.size(); ++i)
    FUZZ_CHECK(back->FirstFrames[i + 1] == scenes[i].first);
  return 0;
}
