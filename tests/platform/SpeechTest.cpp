// Mandarin read aloud: synthesis into memory, one reading at a time, stopping, and a
// machine without an audio output (the test machines have none) reading silently.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/ui/Speech.h"
#include "tests/ui/UiTest.h"

namespace speech = platform::speech;

namespace {

class SpeechTest : public uitest::UiTest {
 protected:
  void TearDown() override {
    speech::Stop();
    UiTest::TearDown();
  }
  // Synthesis runs on its own thread: frames are stepped (without moving the clock) until
  // its audio has been handed over.
  void AwaitAudio() {
    for (int i = 0; i < 2000000 && speech::Speaking() != 0 && speech::SpokenSeconds() == 0; ++i) {
      engine->RunFrames(1, 0);
      std::this_thread::yield();
    }
    ASSERT_GT(speech::SpokenSeconds(), 0) << "no audio arrived";
  }
};

TEST_F(SpeechTest, TenChineseCharactersMakeMoreThanHalfASecond) {
  std::string error;
  const speech::Pcm pcm = speech::Synthesize("今天天气很好，出去走走。", &error);
  ASSERT_FALSE(pcm.samples.empty()) << error;
  EXPECT_GT(pcm.sampleRate, 8000);
  EXPECT_GT(pcm.Seconds(), 0.5);
  EXPECT_LT(pcm.Seconds(), 10.0);
  // A longer text takes longer to say.
  EXPECT_GT(speech::Synthesize("今天天气很好，出去走走。明天也许会下雨，记得带伞。").Seconds(), pcm.Seconds());

  for (const char* blank : {"", "  \n"}) {
    std::string why;
    EXPECT_TRUE(speech::Synthesize(blank, &why).samples.empty());
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(SpeechTest, StopEndsAReadingAndANewOneEndsTheOld) {
  EXPECT_EQ(speech::Speak("   "), 0) << "nothing to say";
  const int first = speech::Speak("这是第一段比较长的回答，用来测试朗读可以被停止。");
  ASSERT_NE(first, 0);
  EXPECT_EQ(speech::Speaking(), first) << "counts as under way while it is synthesized";
  AwaitAudio();
  EXPECT_EQ(speech::Speaking(), first);

  const int second = speech::Speak("第二段回答。");
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(speech::Speaking(), second);
  speech::Stop();
  EXPECT_EQ(speech::Speaking(), 0);
  EXPECT_EQ(speech::SpokenSeconds(), 0);
  // Stopped while synthesizing: nothing plays afterwards.
  Frames(10);
  EXPECT_EQ(speech::Speaking(), 0);
}

TEST_F(SpeechTest, WithoutAnAudioOutputAReadingIsSilentAndEndsAfterItsLength) {
  if (speech::Audible()) GTEST_SKIP() << "this machine has an audio output";
  const int ticket = speech::Speak("没有声卡也不是错误。");
  ASSERT_NE(ticket, 0);
  AwaitAudio();
  const double length = speech::SpokenSeconds();
  EXPECT_GT(length, 0.5);
  Seconds(length - 0.2);
  EXPECT_EQ(speech::Speaking(), ticket) << "still reading, silently";
  Seconds(0.4);
  EXPECT_EQ(speech::Speaking(), 0);
}

}  // namespace
