/*
 * Drives the emit, fill and alignment functions of the output stage through an AsmState and
 * compares three things: the bytes that reach the body file, the location counter, and the count
 * of bytes written. The Stream tests write to a temporary file, and body() closes the stream
 * before reading it back, so it comes after the last emit of a test. With big_endian off, single
 * bytes go out in exchanged pairs, the first held in the state as the pending byte until its
 * partner arrives. The FullStream tests use a full device to force write failures.
 */
#include "output/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A state whose body stream writes to a file of its own.
class Stream : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the path unique, so tests running in parallel
    // processes do not overwrite each other's file.
    path_ = testing::TempDir() + "stream_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(t.s.out.stream.open(path_));
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Closes the body stream and returns what reached the file.
  Bytes body() {
    // Closing comes first because the stream buffers its output: bytes still in the buffer would
    // be absent from the file read below. Closing does not write out a pending byte, which is why
    // some expected bodies are shorter than bytes_written.
    EXPECT_TRUE(t.s.out.stream.close());
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TestState t;
  std::string path_;
};

// What one emit operation writes for a value in each order.
struct OrderCase {
  const char* name;
  // Also the number of bytes one value adds to the counters, so the test multiplies it by the
  // number of values to get the expected count.
  int width;  // 1 for a run of emit_byte, 2 for emit_hword, 4 for emit_word
  std::vector<int32_t> values;
  Bytes kept;
  Bytes exchanged;
};

// Exchanging works on pairs of bytes, not on whole words: 12345678 becomes 34 12 78 56, and the
// two halves keep their places. With three single bytes the third has no partner, so the exchanged
// body holds 02 01 and the 03 stays pending.
const OrderCase ORDER_CASES[] = {
    {"word", 4, {0x12345678}, {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
    {"hword", 2, {0xABCD}, {0xAB, 0xCD}, {0xCD, 0xAB}},
    {"bytes", 1, {1, 2, 3, 4}, {1, 2, 3, 4}, {2, 1, 4, 3}},
    {"three bytes hold the third", 1, {1, 2, 3}, {1, 2, 3}, {2, 1}},
    {"byte keeps only its low eight bits", 1, {0x1FF, -2}, {0xFF, 0xFE}, {0xFE, 0xFF}},
    {"hword keeps only its low sixteen bits", 2, {0x7FFF1234}, {0x12, 0x34}, {0x34, 0x12}},
    {"negative word", 4, {-2}, {0xFF, 0xFF, 0xFF, 0xFE}, {0xFF, 0xFF, 0xFE, 0xFF}},
};

TEST_F(Stream, ByteOrderOfEachEmit) {
  for (const auto& c : ORDER_CASES) {
    for (int keep : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (keep ? " kept" : " exchanged"));
      // The previous round closed the stream in body(), so the file is removed and opened afresh.
      // The state t itself lives on through the loop, hence the counters and the pending flag are
      // reset by hand.
      TearDown();
      SetUp();
      t.s.out.location = t.s.out.bytes_written = 0;
      t.s.out.have_pending_byte = false;
      t.s.out.big_endian = keep != 0;
      for (int32_t v : c.values) {
        Status st = c.width == 1   ? emit_byte(t.s, v, true, 1)
                    : c.width == 2 ? emit_hword(t.s, v, true, 1)
                                   : emit_word(t.s, v, true, 1);
        ASSERT_EQ(st, ST_OK);
      }
      // A pending byte counts as soon as it is emitted: three exchanged bytes move both counters
      // by 3 although the file receives 2.
      const int32_t count = static_cast<int32_t>(c.values.size()) * c.width;
      EXPECT_EQ(t.s.out.location, count);
      EXPECT_EQ(t.s.out.bytes_written, count);
      EXPECT_EQ(body(), keep ? c.kept : c.exchanged);
    }
  }
  EXPECT_EQ(t.out(), "");
}

// Switching to big-endian order neither writes nor drops the held byte. 11 is held, 22 and 33 go
// straight out, and after switching back 44 finds 11 still waiting and is written ahead of it,
// giving 22 33 44 11.
TEST_F(Stream, PendingByteStaysPendingAcrossBigEndian) {
  t.s.out.big_endian = false;
  ASSERT_EQ(emit_byte(t.s, 0x11, true, 1), ST_OK);  // pending
  t.s.out.big_endian = true;
  ASSERT_EQ(emit_byte(t.s, 0x22, true, 1), ST_OK);  // written at once
  ASSERT_EQ(emit_byte(t.s, 0x33, true, 1), ST_OK);
  EXPECT_TRUE(t.s.out.have_pending_byte);
  t.s.out.big_endian = false;
  ASSERT_EQ(emit_byte(t.s, 0x44, true, 1), ST_OK);  // pairs with the pending byte
  EXPECT_FALSE(t.s.out.have_pending_byte);
  EXPECT_EQ(body(), (Bytes{0x22, 0x33, 0x44, 0x11}));
}

TEST_F(Stream, HwordAndWordBypassThePendingByte) {
  t.s.out.big_endian = false;
  ASSERT_EQ(emit_byte(t.s, 0x11, true, 1), ST_OK);
  // The single byte left the counter at 1, where an hword is refused as misaligned. From 4 the two
  // hwords lead to 8, which also suits the word.
  t.s.out.location = 4;  // as an .org would
  ASSERT_EQ(emit_hword(t.s, 0xABCD, true, 1), ST_OK);
  ASSERT_EQ(emit_hword(t.s, 0x1234, true, 1), ST_OK);
  ASSERT_EQ(emit_word(t.s, 0x12345678, true, 1), ST_OK);
  EXPECT_TRUE(t.s.out.have_pending_byte);
  EXPECT_EQ(t.s.out.pending_byte, 0x11);
  // 1 + 2 + 2 + 4 bytes are counted, but the body has 8, because 11 is still pending when the
  // stream closes.
  EXPECT_EQ(t.s.out.bytes_written, 9);
  EXPECT_EQ(body(), (Bytes{0xCD, 0xAB, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56}));
}

// With the emit argument false the calls move the counters as a real emit would but touch neither
// the file nor the pair state. The pending byte is planted beforehand so that any use of it would
// show.
TEST_F(Stream, CountingWritesNothingAndLeavesThePendingByte) {
  t.s.out.have_pending_byte = true;
  t.s.out.pending_byte = 0x5A;
  for (int keep : {1, 0}) {
    t.s.out.big_endian = keep != 0;
    ASSERT_EQ(emit_byte(t.s, 7, false, 1), ST_OK);
    ASSERT_EQ(emit_byte(t.s, 7, false, 1), ST_OK);
    ASSERT_EQ(emit_hword(t.s, 7, false, 1), ST_OK);
    ASSERT_EQ(emit_word(t.s, 7, false, 1), ST_OK);
    ASSERT_EQ(emit_fill(t.s, 7, 3, false, 1), ST_OK);
    ASSERT_EQ(align_fill(t.s, 4, false, 1), ST_OK);
  }
  // The first round goes 1, 2, 4, 8, 11 and is aligned to 12; the second goes 13, 14, 16, 20, 23
  // and is aligned to 24. The byte order makes no difference to the count.
  EXPECT_EQ(t.s.out.location, 24);
  EXPECT_EQ(t.s.out.bytes_written, 24);
  EXPECT_TRUE(t.s.out.have_pending_byte);
  EXPECT_EQ(t.s.out.pending_byte, 0x5A);
  EXPECT_EQ(body(), Bytes{});
}

// The refusal must be the same whether the call emits or just counts, so that both report the
// error at the same place. Location -1 is the odd address FFFFFFFF and checks that a negative
// counter is tested correctly.
TEST_F(Stream, MisalignedUnitsAreReportedAndNotCounted) {
  struct Case {
    int width;
    int32_t location;
    const char* out;
  };
  const Case cases[] = {
      {2, 1, "\ntest.asm: Error in line 7 : hword on odd address. Use .align2!"},
      {2, -1, "\ntest.asm: Error in line 7 : hword on odd address. Use .align2!"},
      {4, 2, "\ntest.asm: Error in line 7 : Word on word-odd address. Use .align4!"},
      {4, 5, "\ntest.asm: Error in line 7 : Word on word-odd address. Use .align4!"},
  };
  for (const auto& c : cases) {
    for (bool emit : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << " at " << c.location << " emit " << emit);
      t.s.console.clear_captured();
      t.s.out.location = c.location;
      // A starting count other than zero shows both a wrong increment and a wrong reset.
      t.s.out.bytes_written = 3;
      Status st = c.width == 2 ? emit_hword(t.s, 1, emit, 7) : emit_word(t.s, 1, emit, 7);
      EXPECT_EQ(st, ST_FAIL);
      EXPECT_EQ(t.out(), c.out);
      EXPECT_EQ(t.s.out.location, c.location);
      EXPECT_EQ(t.s.out.bytes_written, 3);
    }
  }
  EXPECT_EQ(body(), Bytes{});
}

// ST_DONE means the counter is already on the boundary, ST_FAIL that it is not. The third argument
// silences the diagnostic: the loop passes true, so its failures at 7 and 6 leave the output
// empty, and the later call with false stays silent because of its size, 8.
TEST_F(Stream, CheckAlign) {
  struct Case {
    int n;
    int32_t location;
    Status result;
  };
  const Case cases[] = {
      {2, 0, ST_DONE}, {2, 6, ST_DONE},  {2, 7, ST_FAIL},  {4, 8, ST_DONE},
      {4, 6, ST_FAIL}, {8, 16, ST_DONE}, {8, 12, ST_FAIL}, {8, INT32_MIN, ST_DONE},
  };
  for (const auto& c : cases) {
    t.s.out.location = c.location;
    EXPECT_EQ(check_align(t.s, c.n, true, 1), c.result) << c.n << " at " << c.location;
  }
  // Quiet tests print nothing, and eight has no diagnostic at all.
  t.s.out.location = 4;
  EXPECT_EQ(check_align(t.s, 8, false, 1), ST_FAIL);
  EXPECT_EQ(t.out(), "");
}

TEST_F(Stream, AlignFillPadsToTheBoundary) {
  struct Case {
    int n;
    int32_t location;
    int32_t added;
  };
  // The padding is counted upwards for negative counters too: from -13 the next multiple of 8 is
  // -8, so 5 bytes are added and not 3.
  const Case cases[] = {{4, 5, 3}, {4, 8, 0}, {2, 3, 1}, {8, 9, 7}, {8, -13, 5}};
  int32_t total = 0;
  for (const auto& c : cases) {
    t.s.out.location = c.location;
    ASSERT_EQ(align_fill(t.s, c.n, true, 1), ST_OK);
    EXPECT_EQ(t.s.out.location, c.location + c.added) << c.n << " at " << c.location;
    // The counter is set anew for each case but bytes_written is not, so the sum 3 + 0 + 1 + 7 + 5
    // = 16 is compared once at the end.
    total += c.added;
  }
  EXPECT_EQ(t.s.out.bytes_written, total);
  EXPECT_EQ(body(), Bytes(total, 0));
}

// Fills and blocks of bytes follow the same pairing as single bytes: they first complete a pending
// pair and leave an odd last byte pending. In all 1 + 3 + 1 + 4 + 1 + 0 + 3 = 13 bytes are counted
// and 12 written, with the 03 still held.
TEST_F(Stream, FillPairsWithThePendingByteWhenByteSwapped) {
  t.s.out.big_endian = false;
  ASSERT_EQ(emit_byte(t.s, 0x11, true, 1), ST_OK);
  ASSERT_EQ(align_fill(t.s, 4, true, 1), ST_OK);  // three zeros: the first pairs with 11
  EXPECT_FALSE(t.s.out.have_pending_byte);
  ASSERT_EQ(emit_byte(t.s, 0x22, true, 1), ST_OK);
  ASSERT_EQ(emit_fill(t.s, 0xAA, 4, true, 1), ST_OK);  // AA 22, AA AA, AA pending
  EXPECT_TRUE(t.s.out.have_pending_byte);
  ASSERT_EQ(emit_fill(t.s, 0xBB, 1, true, 1), ST_OK);  // BB AA
  ASSERT_EQ(emit_fill(t.s, 0xCC, 0, true, 1), ST_OK);
  const uint8_t data[] = {1, 2, 3};
  ASSERT_EQ(emit_bytes(t.s, data, 3, true, 1), ST_OK);  // 02 01, 03 pending
  EXPECT_EQ(t.s.out.bytes_written, 13);
  EXPECT_EQ(t.s.out.location, 13);
  EXPECT_EQ(body(), (Bytes{0, 0x11, 0, 0, 0xAA, 0x22, 0xAA, 0xAA, 0xBB, 0xAA, 2, 1}));
}

TEST_F(Stream, LargeFillBigEndian) {
  ASSERT_EQ(emit_byte(t.s, 0x01, true, 1), ST_OK);
  // 100000 bytes are more than the stream's buffer of 65536, so the fill has to cross a buffer
  // boundary, and the leading byte makes it start off the buffer's beginning.
  ASSERT_EQ(emit_fill(t.s, 0xEE, 100000, true, 1), ST_OK);
  const uint8_t data[] = {7, 8};
  ASSERT_EQ(emit_bytes(t.s, data, 2, true, 1), ST_OK);
  Bytes expected(100003, 0xEE);
  expected.front() = 0x01;
  expected[100001] = 7;
  expected[100002] = 8;
  EXPECT_EQ(t.s.out.bytes_written, 100003);
  EXPECT_EQ(body(), expected);
}

// The header goes to a stream of its own but uses the state's byte order and pending byte. 80 is
// held, 137 is cut to 37 and written before it, and 12 follows at once in big-endian order.
TEST_F(Stream, HeaderBytesShareThePairState) {
  WriteStream header;
  const std::string path = path_ + ".header";
  ASSERT_TRUE(header.open(path));
  t.s.out.big_endian = false;
  t.s.out.location = 5;
  ASSERT_EQ(write_header_byte(t.s, 0x80, header), ST_OK);
  EXPECT_TRUE(t.s.out.have_pending_byte);
  ASSERT_EQ(write_header_byte(t.s, 0x137, header), ST_OK);
  t.s.out.big_endian = true;
  ASSERT_EQ(write_header_byte(t.s, 0x12, header), ST_OK);
  ASSERT_TRUE(header.close());
  EXPECT_EQ(t.s.out.location, 5);  // no counter moves
  EXPECT_EQ(t.s.out.bytes_written, 0);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            (Bytes{0x37, 0x80, 0x12}));
  std::remove(path.c_str());
}

// The counter never wraps: every emit of bytes that would leave it past
// $FFFFFFFF (at $100000000 or beyond) fails with its diagnostic before it
// writes or counts anything; one that leaves it at $FFFFFFFF is kept.
TEST_F(Stream, NoEmitMovesTheCounterPastFFFFFFFF) {
  // Static, so that the lambdas below can use it without a capture; a lambda with a capture would
  // not convert to the plain function pointer in the table.
  static constexpr uint8_t data[3] = {1, 2, 3};
  const struct {
    const char* name;
    uint32_t location;
    bool fits;
    Status (*emit)(AsmState&);
  } cases[] = {
      {"byte ending at FFFFFFFF", 0xFFFFFFFEu, true,
       [](AsmState& s) { return emit_byte(s, 1, true, 7); }},
      {"byte at FFFFFFFF", 0xFFFFFFFFu, false,
       [](AsmState& s) { return emit_byte(s, 1, true, 7); }},
      {"hword at FFFFFFFC", 0xFFFFFFFCu, true,
       [](AsmState& s) { return emit_hword(s, 1, true, 7); }},
      {"hword at FFFFFFFE", 0xFFFFFFFEu, false,
       [](AsmState& s) { return emit_hword(s, 1, true, 7); }},
      {"word at FFFFFFF8", 0xFFFFFFF8u, true, [](AsmState& s) { return emit_word(s, 1, true, 7); }},
      {"word at FFFFFFFC", 0xFFFFFFFCu, false,
       [](AsmState& s) { return emit_word(s, 1, true, 7); }},
      {"word counted at FFFFFFFC", 0xFFFFFFFCu, false,
       [](AsmState& s) { return emit_word(s, 1, false, 7); }},
      {"fill to FFFFFFFF", 0xFFFF0000u, true,
       [](AsmState& s) { return emit_fill(s, 9, 0xFFFF, true, 7); }},
      {"fill one further", 0xFFFF0000u, false,
       [](AsmState& s) { return emit_fill(s, 9, 0x10000, true, 7); }},
      {"fill counted far past", 0xFFFF0001u, false,
       [](AsmState& s) { return emit_fill(s, 9, 0xFFFFFFFFu, false, 7); }},
      {"no fill at FFFFFFFF", 0xFFFFFFFFu, true,
       [](AsmState& s) { return emit_fill(s, 9, 0, true, 7); }},
      {"bytes at FFFFFFFD", 0xFFFFFFFDu, false,
       [](AsmState& s) { return emit_bytes(s, data, 3, true, 7); }},
      {"bytes at FFFFFFFC", 0xFFFFFFFCu, true,
       [](AsmState& s) { return emit_bytes(s, data, 3, true, 7); }},
      {"align8 at FFFFFFF1", 0xFFFFFFF1u, true,
       [](AsmState& s) { return align_fill(s, 8, true, 7); }},
      {"align8 at FFFFFFF9", 0xFFFFFFF9u, false,
       [](AsmState& s) { return align_fill(s, 8, true, 7); }},
      {"align4 at FFFFFFFF", 0xFFFFFFFFu, false,
       [](AsmState& s) { return align_fill(s, 4, true, 7); }},
  };
  // The cases share one open stream, so a refused statement that still wrote something would show
  // in the body size checked after the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.s.console.clear_captured();
    t.s.out.location = static_cast<int32_t>(c.location);
    t.s.out.bytes_written = 0;
    const Status status = c.emit(t.s);
    if (c.fits) {
      EXPECT_NE(status, ST_FAIL);
      EXPECT_EQ(t.out(), "");
      EXPECT_EQ(static_cast<uint32_t>(t.s.out.location), c.location + t.s.out.bytes_written);
      // The comparison above is modulo 2^32 and would also hold after a wrap; this one fails if
      // the counter came round to a small value.
      EXPECT_GE(static_cast<uint32_t>(t.s.out.location), c.location);
    } else {
      EXPECT_EQ(status, ST_FAIL);
      EXPECT_NE(t.out().find("Error in line 7 : Location counter passes $FFFFFFFF!"),
                std::string::npos)
          << t.out();
      EXPECT_EQ(static_cast<uint32_t>(t.s.out.location), c.location);
      EXPECT_EQ(t.s.out.bytes_written, 0);
    }
  }
  // Only the bytes of the statements that fit reached the body.
  EXPECT_EQ(body().size(), 1u + 2u + 4u + 0xFFFFu + 3u + 7u);
}

// The closing fill completes the last word up to $FFFFFFFF: it belongs to no
// statement, and the counter stays where the last statement left it.
TEST_F(Stream, ClosingFillMayTakeTheLastBytes) {
  t.s.out.location = static_cast<int32_t>(0xFFFFFFFEu);
  ASSERT_EQ(emit_byte(t.s, 0x11, true, 1), ST_OK);
  // The byte leaves the counter at FFFFFFFF with 1 byte written. The closing zero raises
  // bytes_written to 2 and leaves the counter alone, where an ordinary emit of one byte would be
  // refused.
  ASSERT_EQ(close_image(t.s), ST_OK);
  EXPECT_EQ(static_cast<uint32_t>(t.s.out.location), 0xFFFFFFFFu);
  EXPECT_EQ(t.s.out.bytes_written, 2);
  EXPECT_EQ(t.out(), "");
  EXPECT_EQ(body(), (Bytes{0x11, 0}));
}

// A stream on the full device takes a whole buffer and refuses the next byte.
class FullStream : public testing::Test {
 protected:
  // Opens the full device again and fills its buffer to the brim, so that
  // the next byte handed to it is the one that fails.
  void brim() {
    // On Linux this device can be opened, but writes to it fail for lack of space. Errors
    // therefore appear when the buffer is handed on, not when bytes enter it.
    ASSERT_TRUE(t.s.out.stream.open("/dev/full"));
    ASSERT_EQ(emit_fill(t.s, 0, 1 << 16, true, 1), ST_OK);
    // The fill moved the counters by 65536; they go back to zero so that the case under test
    // starts from an aligned, known place.
    t.s.out.location = t.s.out.bytes_written = 0;
    t.s.console.clear_captured();
  }
  TestState t;
};

TEST_F(FullStream, EveryEmitReportsAFailedWriteOnce) {
  const struct {
    const char* name;
    int16_t keep;
    Status (*emit)(AsmState&);
  } cases[] = {
      {"byte kept", 1, [](AsmState& s) { return emit_byte(s, 1, true, 1); }},
      {"byte pair", 0,
       [](AsmState& s) {
         // The first byte just becomes pending and reaches no stream, so the failure has to come
         // from the second, which writes the pair.
         emit_byte(s, 1, true, 1);
         return emit_byte(s, 2, true, 1);
       }},
      {"hword", 1, [](AsmState& s) { return emit_hword(s, 1, true, 1); }},
      {"hword exchanged", 0, [](AsmState& s) { return emit_hword(s, 1, true, 1); }},
      {"word", 1, [](AsmState& s) { return emit_word(s, 1, true, 1); }},
      {"word exchanged", 0, [](AsmState& s) { return emit_word(s, 1, true, 1); }},
      {"fill", 1, [](AsmState& s) { return emit_fill(s, 0, 5000, true, 1); }},
      {"fill exchanged", 0, [](AsmState& s) { return emit_fill(s, 0, 5000, true, 1); }},
      {"align", 1,
       [](AsmState& s) {
         s.out.location = 1;
         return align_fill(s, 8, true, 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The filling is done in big-endian order, which leaves the pair state out of it; the case's
    // own order is set afterwards.
    t.s.out.big_endian = true;
    brim();
    t.s.out.big_endian = c.keep;
    t.s.out.have_pending_byte = false;
    EXPECT_EQ(c.emit(t.s), ST_FAIL);
    // The whole output is compared, so a second copy of the message, for instance one for each
    // half of a word, would fail the test.
    EXPECT_EQ(t.out(), "\nWrite Error!");
    t.s.out.stream.close();
  }
}

TEST_F(FullStream, BlockOfBytesReportsAFailedWrite) {
  const uint8_t data[] = {1, 2, 3};
  for (int16_t keep : {1, 0}) {
    t.s.out.big_endian = true;
    brim();
    t.s.out.big_endian = keep;
    t.s.out.have_pending_byte = false;
    // In exchanged order the pair 02 01 already fails, before the odd 03 could be held back as
    // pending.
    EXPECT_EQ(emit_bytes(t.s, data, 3, true, 1), ST_FAIL) << keep;
    EXPECT_EQ(t.out(), "\nWrite Error!");
    t.s.out.stream.close();
  }
}

TEST_F(FullStream, HeaderByteReportsAFailedWrite) {
  WriteStream image;
  ASSERT_TRUE(image.open("/dev/full"));
  // The stream accepts exactly a buffer's worth without an error, so the header byte that follows
  // is the first to force a write to the device.
  ASSERT_TRUE(image.write(std::string(1 << 16, '\0').data(), 1 << 16));
  EXPECT_EQ(write_header_byte(t.s, 0x80, image), ST_FAIL);
  EXPECT_EQ(t.out(), "\nWrite Error!");
}

}  // namespace
