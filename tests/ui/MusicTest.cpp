// The background music: it starts with the audio manager, follows the music volume at
// once, and the volumes and the music choice come back at the next start.
#include <gtest/gtest.h>

#include "platform/core/PrefsStore.h"
#include "support/AudioManager.h"
#include "support/Singletons.h"
#include "tests/ui/UiTest.h"

using ZarnGame::AudioManager;

namespace {

class MusicTest : public uitest::UiTest {
 protected:
  // The tests store mutes and volumes in the default preferences, so each one first writes known
  // values: full volume and both switches on.
  void SetUp() override {
    UiTest::SetUp();
    auto& prefs = platform::PrefsStore::Default();
    prefs.SetFloat(AudioManager::kSoundVolumeKey, 1);
    prefs.SetFloat(AudioManager::kMusicVolumeKey, 1);
    prefs.SetInt(AudioManager::kMusicOnKey, 1);
    prefs.SetInt(AudioManager::kSoundOnKey, 1);
  }
  // The next start: a new manager reads what the last one stored.
  AudioManager* Restart() {
    // Nothing here writes the preferences, so what the old manager stored is what the new one
    // reads in Init. Callers take the returned pointer in place of the one they held.
    ZarnGame::Singletons::ResetMade();
    MakeManagers();
    AudioManager* a = AudioManager::Inst();
    a->Init();
    return a;
  }
};

// The values set in the first half are read back after a restart in the second, including the
// clamped one: 1.5 goes in and 1.0 comes out.
TEST_F(MusicTest, TheMusicStartsWithTheManagerAndItsChoicesOutliveARestart) {
  AudioManager* a = Restart();
  ASSERT_TRUE(a->GetClip("BGM")) << "the shipped music clip";
  EXPECT_TRUE(a->IsMusicPlaying());

  a->SetMusicVolume(0.25f);
  a->SetSoundVolume(1.5f);  // clamped
  a->SetMusicMute(true);
  EXPECT_FALSE(a->IsMusicPlaying());
  // Pausing and continuing while muted must leave the mute in force, so the mute has to be kept
  // apart from the pause.
  a->PasueAllAudio();
  a->ContinueAllAudio();
  EXPECT_FALSE(a->IsMusicPlaying()) << "continuing does not undo the user's choice";

  a = Restart();
  EXPECT_FLOAT_EQ(a->GetMusicVolumeValue(), 0.25f);
  EXPECT_FLOAT_EQ(a->GetSoundVolumeValue(), 1.0f);
  EXPECT_TRUE(a->IsMusicMute());
  EXPECT_FALSE(a->IsMusicPlaying());

  a->SetMusicMute(false);
  EXPECT_TRUE(a->IsMusicPlaying());
  // With the mute off the same pair does stop and resume the music, the counterpart of the muted
  // check above.
  a->PasueAllAudio();
  EXPECT_FALSE(a->IsMusicPlaying());
  a->ContinueAllAudio();
  EXPECT_TRUE(a->IsMusicPlaying());
  // Turning the music back on has to be stored as well, not only turning it off.
  EXPECT_FALSE(Restart()->IsMusicMute());
}

TEST_F(MusicTest, ButtonSoundsOffPlayNothingUntilTurnedOnAgainAfterARestart) {
  AudioManager* a = Restart();
  a->Play(ZarnGame::UIAduio::UI_BtnClick);
  EXPECT_TRUE(a->IsPlaying("UI_BtnClick"));
  a->SetSoundMute(true);
  EXPECT_FALSE(a->IsPlaying("UI_BtnClick")) << "the sound playing stops";
  // The preference holds "on", the opposite of the mute flag: SetSoundMute(true) stores 0.
  EXPECT_EQ(platform::PrefsStore::Default().GetInt(AudioManager::kSoundOnKey), 0);

  a = Restart();
  EXPECT_TRUE(a->IsSoundMute());
  a->Play(ZarnGame::UIAduio::UI_BtnClick);
  EXPECT_FALSE(a->IsPlaying("UI_BtnClick"));
  // A muted Play takes no channel at all, which is stricter than playing at zero volume.
  EXPECT_EQ(a->ActiveChannelCount(), 0u);
  EXPECT_TRUE(a->IsMusicPlaying()) << "the music is the other switch";

  a->SetSoundMute(false);
  a->Play(ZarnGame::UIAduio::UI_BtnClick);
  EXPECT_TRUE(a->IsPlaying("UI_BtnClick"));
  EXPECT_FALSE(Restart()->IsSoundMute());
}

}  // namespace
