// Every command of CKhepera against the fake robot over a pseudo-terminal:
// the exact command line and how the reply is matched.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "KheperaFixture.h"

namespace {

// Queues a reply on the fake robot, calls one CKhepera method, then compares the result, the line
// the robot got and the output variables with a row of expected values. The reply has to be queued
// first because a command blocks until its reply line has been read. Where a test scripts nothing,
// the robot's own answer serves as the reply. Output variables start at a value absent from the
// replies, so a slot that still holds it was not written. Later tests skip the command or feed raw
// bytes to examine how a reply line is cut, assembled or dropped.
struct CAckCase {
  const char* Name;
  std::function<bool(CKhepera&)> Call;
  const char* Line;
  char Letter;
};

// Line is the expected text without its line feed. The INT32_MIN and INT32_MAX arguments show that
// numbers are printed over the full 32-bit range, sign included.
const CAckCase kAckCases[] = {
    {"ConfigureSpeedController",
     [](CKhepera& k) { return k.ConfigureSpeedController(3200, 800, -100); }, "A,3200,800,-100",
     'a'},
    {"SetPositionTarget", [](CKhepera& k) { return k.SetPositionTarget(100, -50); }, "C,100,-50",
     'c'},
    {"SetSpeed", [](CKhepera& k) { return k.SetSpeed(10, -10); }, "D,10,-10", 'd'},
    {"ConfigurePositionController",
     [](CKhepera& k) { return k.ConfigurePositionController(3000, 20, 4000); }, "F,3000,20,4000",
     'f'},
    {"SetPositionCounter", [](CKhepera& k) { return k.SetPositionCounter(0, INT32_MIN); },
     "G,0,-2147483648", 'g'},
    {"ConfigureSpeedProfile", [](CKhepera& k) { return k.ConfigureSpeedProfile(60, 10, 60, 10); },
     "J,60,10,60,10", 'j'},
    {"SetLed", [](CKhepera& k) { return k.SetLed(1, 2); }, "L,1,2", 'l'},
    {"SetPwm", [](CKhepera& k) { return k.SetPwm(INT32_MAX, -255); }, "P,2147483647,-255", 'p'},
    {"WriteExtensionBus", [](CKhepera& k) { return k.WriteExtensionBus(12, 255); }, "W,12,255",
     'w'},
};

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so each group of tests
// needs its own.
class ConsoleAcknowledgedCommands : public KheperaFixture {};

// A command without results succeeds on its lower-case letter alone and on nothing else.
TEST_F(ConsoleAcknowledgedCommands, LineAndReplyMatching) {
  for (const CAckCase& c : kAckCases) {
    SCOPED_TRACE(c.Name);
    const std::string letter(1, c.Letter);
    // Shifts the letter into upper case, for example 'd' - 'a' + 'A' gives 'D', the letter of the
    // command itself, which must not count as an acknowledgement.
    const std::string upper(1, static_cast<char>(c.Letter - 'a' + 'A'));
    // Only the bare letter passes. The letter followed by ",0" or a blank shows that the whole
    // text is compared, not just its beginning.
    const struct {
      std::string Reply;
      bool Ok;
    } replies[] = {{letter, true}, {letter + ",0", false},
                   {upper, false}, {letter + " ", false},
                   {"", false},    {"x", false}};
    for (const auto& r : replies) {
      SCOPED_TRACE("reply '" + r.Reply + "'");
      Robot.Script(r.Reply + "\r\n");
      EXPECT_EQ(c.Call(K), r.Ok);
      // Valid only after the call has returned: the robot answers a line it has received, so by
      // then the line is recorded.
      EXPECT_EQ(LastLine(), c.Line);
      // The text stays readable after a refused reply too, with the carriage return and line feed
      // removed.
      EXPECT_STREQ(K.Text(), r.Reply.c_str());
    }
  }
}

// Compares raw bytes, where the table test compares split lines: eight characters and a single
// line feed, with no carriage return in front of it.
TEST_F(ConsoleAcknowledgedCommands, SetSpeedSendsExactlyItsCharacters) {
  Robot.Script("d\r\n");
  EXPECT_TRUE(K.SetSpeed(10, -10));
  EXPECT_EQ(Robot.Received(), "D,10,-10\n");
}

class ConsoleReadingCommands : public KheperaFixture {};

// Values are stored one by one as they are parsed, and the first mismatch ends the parse with
// false. In "e,12ab,3" the 12 is stored, but 'a' stands where a comma must follow, so the second
// value stays at -7. Text after the last wanted value is ignored, so "e,1,2xyz" succeeds, and
// numbers beyond 32 bits are clamped to the nearest limit.
TEST_F(ConsoleReadingCommands, TwoValueReads) {
  struct Case {
    const char* Name;
    // Commands with one result use the same signature and ignore the second pointer, which is why
    // their rows expect B to be -7.
    std::function<bool(CKhepera&, std::int32_t*, std::int32_t*)> Call;
    const char* Line;
    const char* Reply;
    bool Ok;
    std::int32_t A;
    std::int32_t B;
  } cases[] = {
      {"speed", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E", "e,10,-20",
       true, 10, -20},
      {"speed, one value", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "e,10", false, 10, -7},
      {"speed, wrong letter", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "h,1,2", false, -7, -7},
      {"speed, no comma", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "e 1,2", false, -7, -7},
      {"speed, clamped", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "e,99999999999,-99999999999", true, INT32_MAX, INT32_MIN},
      {"speed, limits", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "e,2147483647,-2147483648", true, INT32_MAX, INT32_MIN},
      {"speed, signs and blanks", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); },
       "E", "e,\t+5,  -0", true, 5, 0},
      {"speed, sign alone", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "e,-,2", false, -7, -7},
      {"speed, trailing text", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); }, "E",
       "e,1,2xyz", true, 1, 2},
      {"speed, digits then text", [](CKhepera& k, auto a, auto b) { return k.ReadSpeed(a, b); },
       "E", "e,12ab,3", false, 12, -7},
      {"position", [](CKhepera& k, auto a, auto b) { return k.ReadPosition(a, b); }, "H",
       "h,123456,-654321", true, 123456, -654321},
      {"analog", [](CKhepera& k, auto a, auto) { return k.ReadAnalog(3, a); }, "I,3", "i,512", true,
       512, -7},
      {"analog, empty", [](CKhepera& k, auto a, auto) { return k.ReadAnalog(5, a); }, "I,5", "i,",
       false, -7, -7},
      {"extension bus", [](CKhepera& k, auto a, auto) { return k.ReadExtensionBus(7, a); }, "R,7",
       "r,42", true, 42, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set afresh for every row, so a value left over from the row before cannot pass for a result.
    std::int32_t a = -7;
    std::int32_t b = -7;
    Robot.Script(std::string(c.Reply) + "\r\n");
    EXPECT_EQ(c.Call(K, &a, &b), c.Ok);
    EXPECT_EQ(LastLine(), c.Line);
    EXPECT_EQ(a, c.A);
    EXPECT_EQ(b, c.B);
  }
}

TEST_F(ConsoleReadingCommands, MotionStatusFillsSixValuesInOrder) {
  std::int32_t s[6] = {-1, -1, -1, -1, -1, -1};
  Robot.Script("k,1,2,3,4,5,6\r\n");
  EXPECT_TRUE(K.ReadMotionStatus(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]));
  EXPECT_EQ(LastLine(), "K");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], i + 1);
  std::int32_t t[6] = {-1, -1, -1, -1, -1, -1};
  // One value short: the call fails, yet the five values that did arrive are stored and only the
  // sixth variable keeps its -1.
  Robot.Script("k,9,8,7,6,5\r\n");
  EXPECT_FALSE(K.ReadMotionStatus(&t[0], &t[1], &t[2], &t[3], &t[4], &t[5]));
  EXPECT_EQ(t[4], 5);
  EXPECT_EQ(t[5], -1);
}

// The fourth and sixth values of the reply change places, and so do the seventh and eighth: 1 to 8
// ends up as 1, 2, 3, 6, 5, 4, 8, 7. A short reply follows the same mapping, so with seven values
// the 7 lands in slot 7 and slot 6 stays untouched. A ninth value is ignored.
TEST_F(ConsoleReadingCommands, EightValueReadsExchangeSlots) {
  using Eight = std::array<std::int32_t, 8>;
  const Eight untouched = {-1, -1, -1, -1, -1, -1, -1, -1};
  struct Case {
    const char* Name;
    const char* Reply;
    bool Ok;
    Eight Slots;
  } cases[] = {
      {"full", ",1,2,3,4,5,6,7,8", true, {1, 2, 3, 6, 5, 4, 8, 7}},
      {"three values", ",1,2,3", false, {1, 2, 3, -1, -1, -1, -1, -1}},
      {"six values", ",1,2,3,4,5,6", false, {1, 2, 3, 6, 5, 4, -1, -1}},
      {"seven values", ",1,2,3,4,5,6,7", false, {1, 2, 3, 6, 5, 4, -1, 7}},
      {"nine values", ",1,2,3,4,5,6,7,8,9", true, {1, 2, 3, 6, 5, 4, 8, 7}},
      {"white space", ", 10, 20,30,40,50,60,70,80", true, {10, 20, 30, 60, 50, 40, 80, 70}},
      {"letter alone", "", false, untouched},
      {"blank before comma", " ,1,2,3,4,5,6,7,8", false, untouched},
      {"sensor range", ",0,1023,512,7,1000,3,2,1", true, {0, 1023, 512, 3, 1000, 7, 1, 2}},
  };
  // Both commands share one reply layout and differ only in their letter, so every row runs once
  // for each.
  for (char command : {'N', 'O'}) {
    const char letter = static_cast<char>(command - 'A' + 'a');
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, command) + " " + c.Name);
      Eight values = untouched;
      Robot.Script(std::string(1, letter) + c.Reply + "\r\n");
      const bool ok =
          command == 'N' ? K.ReadProximity(values.data()) : K.ReadAmbient(values.data());
      EXPECT_EQ(ok, c.Ok);
      EXPECT_EQ(LastLine(), std::string(1, command));
      EXPECT_EQ(values, c.Slots);
    }
  }
  // The other command's letter is refused.
  Eight values = untouched;
  // Eight good values under the wrong letter: the letter is checked before anything is stored, so
  // all slots keep -1.
  Robot.Script("o,1,2,3,4,5,6,7,8\r\n");
  EXPECT_FALSE(K.ReadProximity(values.data()));
  EXPECT_EQ(values, untouched);
}

// Parsing stops at the first character that cannot continue the number, and a comma must come
// next. "1e,2" therefore gives 1 and fails at the 'e', "0x10" gives 0 and fails at the 'x', and
// "inf" gives no number at all, which leaves both variables at -9.
TEST_F(ConsoleReadingCommands, VersionReadsTwoFloats) {
  struct Case {
    const char* Reply;
    bool Ok;
    float X;
    float Y;
  } cases[] = {
      {"b,5.2,1", true, 5.2f, 1.0f},       {"b, -1.5e2,.25", true, -150.0f, 0.25f},
      {"b,3.", false, 3.0f, -9.0f},        {"b,1e,2", false, 1.0f, -9.0f},
      {"b,0x10,2", false, 0.0f, -9.0f},    {"b,inf,2", false, -9.0f, -9.0f},
      {"b,7,8trailing", true, 7.0f, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reply);
    float x = -9.0f;
    float y = -9.0f;
    Robot.Script(std::string(c.Reply) + "\r\n");
    EXPECT_EQ(K.ReadVersion(&x, &y), c.Ok);
    EXPECT_EQ(LastLine(), "B");
    EXPECT_EQ(x, c.X);
    EXPECT_EQ(y, c.Y);
  }
}

class ConsoleTurretMessages : public KheperaFixture {};

TEST_F(ConsoleTurretMessages, ReplyIsTheFirstWord) {
  char reply[64];
  // No terminator is in the buffer beforehand, so the string compared below can only end where the
  // call ended it.
  std::memset(reply, '#', sizeof reply);
  Robot.Script("t,hello world\r\n");
  EXPECT_TRUE(K.SendTurretMessage(1, "ABC", reply, sizeof reply));
  EXPECT_EQ(LastLine(), "T,1,ABC");
  EXPECT_STREQ(reply, "hello");
  // An empty word is a failure and leaves the caller's buffer as it was, here still "hello". The
  // empty message itself is legal and goes out as "T,2,".
  Robot.Script("t,\r\n");
  EXPECT_FALSE(K.SendTurretMessage(2, "", reply, sizeof reply));
  EXPECT_EQ(LastLine(), "T,2,");
  EXPECT_STREQ(reply, "hello");
}

TEST_F(ConsoleTurretMessages, SmallReplyBufferIsNeverOverrun) {
  char reply[8];
  std::memset(reply, '#', sizeof reply);
  Robot.Script("t,hello\r\n");
  // The size passed is 4 although the array has 8 bytes, so the upper half acts as a guard.
  // "hello" is cut to three characters and a terminator, and the cut is reported as false.
  EXPECT_FALSE(K.SendTurretMessage(1, "X", reply, 4));
  EXPECT_STREQ(reply, "hel");
  EXPECT_EQ(std::string(reply + 4, 4), "####");
  Robot.Script("t,hel\r\n");
  // Three characters and the terminator fill the four bytes exactly, which still counts as a fit.
  EXPECT_TRUE(K.SendTurretMessage(1, "X", reply, 4));
  EXPECT_STREQ(reply, "hel");
  Robot.Script("t,hel\r\n");
  EXPECT_FALSE(K.SendTurretMessage(1, "X", reply, 0));
}

TEST_F(ConsoleTurretMessages, MessageThatDoesNotFitIsNotSent) {
  char reply[CKhepera::kTextSize];
  // The longest turret number leaves room for 1008 characters of message.
  const std::string longest(1008, 'm');
  // "T,", the eleven characters of -2147483648 and a comma make 14; with 1008 characters of
  // message and the line feed the line comes to 1023, leaving one byte of 1024 for a terminator.
  EXPECT_TRUE(K.SendTurretMessage(INT32_MIN, longest.c_str(), reply, sizeof reply));
  EXPECT_EQ(LastLine(), "T,-2147483648," + longest);
  // Marks how much the robot has received so far; whatever lies behind this point later must come
  // from SetSpeed alone, not from the two refused messages.
  const std::size_t before = Robot.Received().size();
  const std::string tooLong(1009, 'm');
  EXPECT_FALSE(K.SendTurretMessage(INT32_MIN, tooLong.c_str(), reply, sizeof reply));
  EXPECT_FALSE(K.SendTurretMessage(1, nullptr, reply, sizeof reply));
  // The next command's line is the next thing on the wire.
  EXPECT_TRUE(K.SetSpeed(1, 2));
  EXPECT_EQ(Robot.Received().substr(before), "D,1,2\n");
}

class ConsoleReplyLines : public KheperaFixture {};

TEST_F(ConsoleReplyLines, CarriageReturnWithoutLineFeedFails) {
  // A carriage return ends the line together with the one byte after it, whatever that byte is;
  // anything but a line feed makes the reply fail. In "d\rX" the X is consumed as well, so it
  // cannot show up in front of the next reply.
  const char* broken[] = {"d\rX", "d\r\r", "\rd", "n,1,2,3,4,5,6,7,8\rn"};
  for (const char* reply : broken) {
    SCOPED_TRACE(reply);
    Robot.Script(reply);
    EXPECT_FALSE(K.SetSpeed(1, 1));
    // The byte after the carriage return was taken; the next reply starts clean.
    Robot.Script("d\r\n");
    EXPECT_TRUE(K.SetSpeed(1, 1));
  }
}

TEST_F(ConsoleReplyLines, LineFeedBeforeCarriageReturnStaysInTheText) {
  // A line feed on its own does not end a reply. It becomes part of the text, and "d\n" is not the
  // bare letter.
  Robot.Script("d\n\r\n");
  EXPECT_FALSE(K.SetSpeed(0, 0));
  EXPECT_STREQ(K.Text(), "d\n");
}

TEST_F(ConsoleReplyLines, LeftoverBytesStartTheNextReply) {
  Robot.SetSilent(true);
  // Both replies arrive together, so the first command must stop right after its own line feed and
  // leave the rest for ReadProximity.
  Robot.Script("j\r\nn,1,2,3,4,5,6,7,8\r\n");
  EXPECT_TRUE(K.ConfigureSpeedProfile(60, 10, 60, 10));
  std::int32_t values[8] = {};
  EXPECT_TRUE(K.ReadProximity(values));
  // Slot 3 receives the sixth value of the reply.
  EXPECT_EQ(values[3], 6);
  // The reply was there before the line went out; wait until the robot has it.
  EXPECT_TRUE(Robot.WaitForLines(2, std::chrono::seconds(10)));
  EXPECT_EQ(Robot.Lines(), (std::vector<std::string>{"J,60,10,60,10", "N"}));
}

TEST_F(ConsoleReplyLines, ReplyArrivingInPiecesIsAssembled) {
  Robot.SetSilent(true);
  std::thread sender([this] {
    Robot.WaitForLines(1, std::chrono::seconds(10));
    // Joined, the pieces read "e,12,-34\r\n"; the cuts fall inside both numbers and between
    // carriage return and line feed.
    for (const char* piece : {"e,1", "2,", "-3", "4\r", "\n"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Robot.Send(piece);
    }
  });
  std::int32_t left = 0;
  std::int32_t right = 0;
  EXPECT_TRUE(K.ReadSpeed(&left, &right));
  // Joined before the values are checked; a std::thread destroyed while still joinable would
  // terminate the test program.
  sender.join();
  EXPECT_EQ(left, 12);
  EXPECT_EQ(right, -34);
}

TEST_F(ConsoleReplyLines, LongestLineFitsTheBuffer) {
  char reply[CKhepera::kTextSize];
  // With "t," in front the line has 1023 characters, which together with the terminator fills
  // kTextSize exactly.
  const std::string word(1021, 'w');
  Robot.Script("t," + word + "\r\n");
  EXPECT_TRUE(K.SendTurretMessage(1, "A", reply, sizeof reply));
  EXPECT_EQ(std::string(reply), word);
  EXPECT_EQ(std::strlen(K.Text()), 1023u);
}

TEST_F(ConsoleReplyLines, OverlongLineFailsAndIsDiscarded) {
  // The field behind the text buffer shows any byte written past its end.
  static std::int32_t word = 7;
  K.SetBehaviourState(&word);
  // 1024 is one character more than fits, and 5000 spans several buffer lengths.
  for (std::size_t length : {1024u, 1025u, 5000u}) {
    SCOPED_TRACE(length);
    std::string line(length, '1');
    line[0] = 'n';
    Robot.Script(line + "\r\n");
    std::int32_t values[8] = {};
    EXPECT_FALSE(K.ReadProximity(values));
    // The part that fits is kept and terminated; the rest is read up to the line end and dropped,
    // which is why the next command gets a clean reply.
    EXPECT_EQ(std::string(K.Text()), line.substr(0, CKhepera::kTextSize - 1));
    EXPECT_EQ(K.GetBehaviourState(), &word);
    Robot.Script("d\r\n");
    EXPECT_TRUE(K.SetSpeed(3, 4));
  }
}

TEST_F(ConsoleReplyLines, ReadReplyIntoCallersBuffer) {
  // Sent without any command, since ReadReply only takes the next line from the port. "def" is
  // dropped with the end of its line, so the second call starts at "xy".
  Robot.Send("abcdef\r\nxy\r\n");
  char small[4];
  EXPECT_FALSE(K.ReadReply(small, sizeof small));
  EXPECT_STREQ(small, "abc");
  EXPECT_TRUE(K.ReadReply(small, sizeof small));
  EXPECT_STREQ(small, "xy");
  // Nothing is left to read here, so a size of zero has to be refused without waiting for bytes.
  EXPECT_FALSE(K.ReadReply(small, 0));
}

TEST(ConsoleKheperaUnbound, EveryCommandFailsWithoutAUsablePort) {
  CSerialPort closed;
  CKhepera unbound;
  CKhepera onClosed;
  onClosed.SetPort(&closed);
  // One object has no port at all, the other a port that was never opened; both must fail at once
  // instead of waiting for a reply.
  for (CKhepera* k : {&unbound, &onClosed}) {
    std::int32_t a = 0, b = 0, v[8] = {};
    float x = 0, y = 0;
    char reply[8];
    EXPECT_FALSE(k->SetSpeed(1, 2));
    EXPECT_FALSE(k->ReadSpeed(&a, &b));
    EXPECT_FALSE(k->ReadProximity(v));
    EXPECT_FALSE(k->ReadVersion(&x, &y));
    EXPECT_FALSE(k->SendTurretMessage(1, "A", reply, sizeof reply));
    EXPECT_FALSE(k->ReadReply(reply, sizeof reply));
  }
}

TEST(ConsoleKheperaState, BehaviourStatePointerIsOnlyStored) {
  CKhepera k;
  EXPECT_EQ(k.GetBehaviourState(), nullptr);
  std::int32_t word = 5;
  k.SetBehaviourState(&word);
  EXPECT_EQ(k.GetBehaviourState(), &word);
  // The pointed-to word keeps its value: storing the pointer does not write through it.
  EXPECT_EQ(word, 5);
}

}  // namespace
