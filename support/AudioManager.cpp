/*
 * Plays named sounds on a pool of reusable channels, and background music on one channel of its
 * own outside that pool. Init has to come first: it loads the clips, restores volumes and mutes
 * from the preferences and starts the music. A sound goes from Play through TakeChannel into the
 * active list and the name map; Stop, or StopAfter once a non-looping clip's time is up, sends it
 * through Return to the idle list. The volume and mute setters write their value to the
 * preferences, where the next Init finds it.
 */
#include "support/AudioManager.h"

#include <algorithm>

#include "platform/core/PrefsStore.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/Paths.h"

namespace ZarnGame {

const char* AudioName(UIAduio a) {
  switch (a) {
    case UIAduio::UI_BtnClick: return "UI_BtnClick";
  }
  return "Null";
}

const char* AudioName(BGAudio a) {
  switch (a) {
    case BGAudio::BGM: return "BGM";
  }
  return "Null";
}

void AudioManager::Init() {
  if (_isInit) return;
  _changeVolume = nullptr;
  for (const ResourceEntry& e : LoadManager::Inst()->LoadAll(Paths::AUDIO_FOLDER, ResourceKind::Audio)) {
    platform::audio::Clip clip = platform::audio::Clip::Load(e.filePath, e.name);
    // Keyed by resource name, so of two entries with the same name the later one is kept.
    if (clip) _clips[e.name] = clip;
    else Log::W("AudioManager: 无法读取音频：" + e.filePath);
  }
  _source = std::make_shared<platform::audio::Channel>();
  // The volumes and the music choice of the last run.
  auto& prefs = platform::PrefsStore::Default();
  // A missing value counts as full volume, and a stored one is held within 0 to 1.
  _defaultVolume = std::clamp(prefs.GetFloat(kSoundVolumeKey).value_or(1.f), 0.f, 1.f);
  _defaultMusicVolume = std::clamp(prefs.GetFloat(kMusicVolumeKey).value_or(1.f), 0.f, 1.f);
  // The preference stores "on" while the field holds "muted": 1 or no value means audible,
  // anything else muted.
  _musicMute = prefs.GetInt(kMusicOnKey).value_or(1) != 1;
  _soundMute = prefs.GetInt(kSoundOnKey).value_or(1) != 1;
  _isInit = true;
  // Comes last because PlayBG needs the clips, the music channel, the volume and the mute choice
  // set above.
  PlayBG(BGAudio::BGM);
}

void AudioManager::Play(GameAudio /*gameAudio*/, bool /*loop*/) {
  // The game sound list has no values.
}

platform::audio::Clip AudioManager::GetClip(const std::string& name) const {
  auto it = _clips.find(name);
  return it == _clips.end() ? platform::audio::Clip() : it->second;
}

AudioManager::ChannelPtr AudioManager::TakeChannel() {
  ChannelPtr c;
  if (!_inactiveSources.empty()) {
    c = _inactiveSources.front();
    _inactiveSources.erase(_inactiveSources.begin());
  } else {
    c = std::make_shared<platform::audio::Channel>();
  }
  // Listed as active before it plays, since Return only takes back channels it finds in this list.
  _activeSources.push_back(c);
  return c;
}

void AudioManager::Return(const ChannelPtr& channel) {
  channel->Stop();
  channel->SetClip({});
  auto it = std::find(_activeSources.begin(), _activeSources.end(), channel);
  // A channel already returned stops here, so it cannot enter the idle list twice and be handed to
  // two sounds.
  if (it == _activeSources.end()) return;
  _activeSources.erase(it);
  _inactiveSources.push_back(channel);
}

void AudioManager::Play(const std::string& name, bool loop) {
  if (name == kNull || _soundMute) return;
  platform::audio::Clip clip = GetClip(name);
  if (!clip) return;
  ChannelPtr c = TakeChannel();
  c->SetClip(clip);
  c->SetVolume(_defaultVolume);
  c->SetLoop(loop);
  c->Play();
  _clipAndSourceMap[name] = c;
  // A looping sound gets no timer and holds its channel until Stop or PauseDelay ends it.
  if (!loop) platform::Spawn(StopAfter(SelfHandle<AudioManager>(), name, c, clip.Length()));
}

platform::Task<> AudioManager::StopAfter(platform::Handle<AudioManager> self, std::string name, ChannelPtr channel,
                                         double seconds) {
  co_await platform::WaitSeconds(seconds);
  // The manager may have been destroyed during the wait, so the handle is resolved only now.
  AudioManager* m = self.Get();
  if (!m) co_return;
  m->Stop(name);
  // A channel whose name went to a newer play goes back when its own clip is over.
  if (std::find(m->_activeSources.begin(), m->_activeSources.end(), channel) != m->_activeSources.end()) {
    bool mapped = false;
    for (const auto& [n, c] : m->_clipAndSourceMap) mapped = mapped || c == channel;
    if (!mapped && !channel->Loop()) m->Return(channel);
  }
}

void AudioManager::Stop(const std::string& name) {
  auto it = _clipAndSourceMap.find(name);
  if (it == _clipAndSourceMap.end()) return;
  ChannelPtr c = it->second;
  // SetSoundMute passes the map's own key as name, so name must not be read after this erase.
  _clipAndSourceMap.erase(it);
  Return(c);
}

void AudioManager::Stop(GameAudio /*gameAudio*/) {}

void AudioManager::PauseNow(const std::string& name) {
  if (auto it = _clipAndSourceMap.find(name); it != _clipAndSourceMap.end()) it->second->Pause();
}

void AudioManager::PauseDelay(const std::string& name) {
  if (auto it = _clipAndSourceMap.find(name); it != _clipAndSourceMap.end()) {
    ChannelPtr c = it->second;
    c->SetLoop(false);
    // The wait is the clip's full length counted from now, whatever position it has reached.
    platform::Spawn(StopAfter(SelfHandle<AudioManager>(), name, c, c->GetClip().Length()));
  }
}

void AudioManager::Replay(const std::string& name, bool loop) {
  Stop(name);
  Play(name, loop);
}

void AudioManager::PasueAllAudio() {
  for (auto& [n, c] : _clipAndSourceMap) c->Pause();
  if (_source) _source->Pause();
}

void AudioManager::ContinueAllAudio() {
  // Resumes every mapped sound, including one paused alone through PauseNow.
  for (auto& [n, c] : _clipAndSourceMap) c->Play();
  if (_source && _source->GetClip() && !_musicMute) _source->Play();
}

void AudioManager::PlayBG(BGAudio bgAudio) {
  platform::audio::Clip clip = GetClip(AudioName(bgAudio));
  if (!clip || !_source) return;
  _source->SetClip(clip);
  _source->SetLoop(true);
  _source->SetVolume(_defaultMusicVolume);
  // Muted, the clip waits on the channel for the music to be turned on again.
  if (!_musicMute) _source->Play();
}

void AudioManager::SetMusicMute(bool mute) {
  _musicMute = mute;
  platform::PrefsStore::Default().SetInt(kMusicOnKey, mute ? 0 : 1);
  if (!_source) return;
  if (mute) {
    _source->Stop();
  } else if (_source->GetClip()) {
    _source->SetVolume(_defaultMusicVolume);
    _source->Play();
  }
}

void AudioManager::SetSoundMute(bool mute) {
  _soundMute = mute;
  platform::PrefsStore::Default().SetInt(kSoundOnKey, mute ? 0 : 1);
  if (!mute) return;
  // Sounds playing now end at once.
  while (!_clipAndSourceMap.empty()) Stop(_clipAndSourceMap.begin()->first);
}

void AudioManager::StopBG() {
  if (_source) _source->Stop();
}

void AudioManager::SetSoundVolume(float value) {
  _defaultVolume = std::clamp(value, 0.f, 1.f);
  platform::PrefsStore::Default().SetFloat(kSoundVolumeKey, _defaultVolume);
}

void AudioManager::SetMusicVolume(float value) {
  _defaultMusicVolume = std::clamp(value, 0.f, 1.f);
  platform::PrefsStore::Default().SetFloat(kMusicVolumeKey, _defaultMusicVolume);
  // The music playing now follows at once (sounds take it from their next play).
  if (_source) _source->SetVolume(_defaultMusicVolume);
}

bool AudioManager::IsPlaying(const std::string& name) const {
  auto it = _clipAndSourceMap.find(name);
  return it != _clipAndSourceMap.end() && it->second->IsPlaying();
}

void AudioManager::OnDestroy() {
  // Walks the active list and not the name map, which holds just the newest channel for a name.
  for (auto& c : _activeSources) c->Stop();
  if (_source) _source->Stop();
}

}  // namespace ZarnGame
