#pragma once
// The audio manager: short sounds by name over reusable channels, and one music channel.
// Clips are every WAV of the resource folder "Audio", by file name. On a machine without
// an audio device every channel is silent and the bookkeeping stays the same. The
// background music (clip "BGM") starts with Init unless the user turned it off; the
// user's two switches (music, button sounds) are stored as "musicOn" and "soundOn".
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/LifePhases.h"
#include "support/Singletons.h"
#include "platform/core/Task.h"
#include "platform/ui/Audio.h"

namespace ZarnGame {

// Sound names: each value's name is its clip's name.
enum class UIAduio { UI_BtnClick = 0 };
enum class BGAudio { BGM = 0 };
enum class GameAudio {};
const char* AudioName(UIAduio a);
const char* AudioName(BGAudio a);

class AudioManager : public ComponentSingletonAutoAdd<AudioManager>, public IInit {
 public:
  static constexpr const char* kNull = "Null";
  static constexpr const char* kSoundVolumeKey = "VolumeSound_KEY";
  static constexpr const char* kMusicVolumeKey = "VolumeMusic_KEY";
  static constexpr const char* kMusicOnKey = "musicOn";
  static constexpr const char* kSoundOnKey = "soundOn";

  void Init() override;
  bool IsInit() const { return _isInit; }

  void Play(UIAduio uiAduio, bool loop = false) { Play(std::string(AudioName(uiAduio)), loop); }
  void Play(GameAudio gameAudio, bool loop = false);
  void Play(const std::string& name, bool loop = false);
  void Stop(const std::string& name);
  void Stop(GameAudio gameAudio);
  void PauseNow(const std::string& name);
  // A looping sound ends after its current pass.
  void PauseDelay(const std::string& name);
  void Replay(const std::string& name, bool loop);
  void PasueAllAudio();
  void ContinueAllAudio();
  void PlayBG(BGAudio bgAudio);
  void StopBG();
  // The music off (or on again), kept for the next start.
  void SetMusicMute(bool mute);
  bool IsMusicMute() const { return _musicMute; }
  // The short sounds (button clicks) off (or on again), kept for the next start.
  void SetSoundMute(bool mute);
  bool IsSoundMute() const { return _soundMute; }
  bool IsMusicPlaying() const { return _source && _source->IsPlaying(); }
  void SetSoundVolume(float value);
  void SetMusicVolume(float value);
  float GetSoundVolumeValue() const { return _defaultVolume; }
  float GetMusicVolumeValue() const { return _defaultMusicVolume; }
  platform::audio::Clip GetClip(const std::string& name) const;

  // Inspection (tests).
  size_t ActiveChannelCount() const { return _activeSources.size(); }
  size_t IdleChannelCount() const { return _inactiveSources.size(); }
  bool IsPlaying(const std::string& name) const;

 protected:
  void OnDestroy() override;

 private:
  using ChannelPtr = std::shared_ptr<platform::audio::Channel>;
  ChannelPtr TakeChannel();
  void Return(const ChannelPtr& channel);
  static platform::Task<> StopAfter(platform::Handle<AudioManager> self, std::string name, ChannelPtr channel, double seconds);

  std::vector<ChannelPtr> _activeSources;
  std::function<void(float)> _changeVolume;
  std::map<std::string, ChannelPtr> _clipAndSourceMap;
  std::map<std::string, platform::audio::Clip> _clips;
  float _defaultVolume = 1;
  float _defaultMusicVolume = 1;
  std::vector<ChannelPtr> _inactiveSources;
  ChannelPtr _source;
  std::map<std::string, float> _volumes;
  bool _isInit = false;
  bool _musicMute = false;
  bool _soundMute = false;
};

}  // namespace ZarnGame
