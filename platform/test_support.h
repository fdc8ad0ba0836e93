#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/system.h"

// What the tests of both targets' services share. Test code only.
namespace platform::test {

/// The content of the file that ExpectReadsAtOffsets is given.
inline const std::string kReadAtContent = "0123456789abcdefghij";

/// Checks a regular file opened on kReadAtContent as every target reads one: Read
/// in order, its Extent where Read stands, readers at offsets on any thread that
/// leave Read where it stood, and nothing from beyond the end.
inline void ExpectReadsAtOffsets(TFile& File) {
  char Block[4];
  std::size_t Got = 0;
  ASSERT_EQ(File.Read(Block, 3, Got), TIoResult::Done());
  EXPECT_EQ(File.Extent(), (TFileExtent{3, kReadAtContent.size()}));
  const auto OpenedReader = File.OpenReader();
  ASSERT_EQ(OpenedReader, TIoResult::Done());
  const auto& Reader = OpenedReader.Value;
  std::string Found[2];
  std::thread Other([&] {
    const auto Own = File.OpenReader();
    char Piece[4];
    std::size_t Length = 0;
    if (Own.IsDone() && Own.Value->ReadAt(16, Piece, 4, Length).IsDone()) Found[1].assign(Piece, Length);
  });
  ASSERT_EQ(Reader->ReadAt(10, Block, 4, Got), TIoResult::Done());
  Found[0].assign(Block, Got);
  Other.join();
  EXPECT_EQ(Found[0], "abcd");
  EXPECT_EQ(Found[1], "ghij");
  // From the end on: nothing.
  EXPECT_EQ(Reader->ReadAt(kReadAtContent.size() + 7, Block, 4, Got), TIoResult::Done());
  EXPECT_EQ(Got, 0u);
  ASSERT_EQ(File.Read(Block, 4, Got), TIoResult::Done());
  EXPECT_EQ(std::string(Block, Got), "3456");
}

}  // namespace platform::test
