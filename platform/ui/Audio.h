#pragma once
// Sound clips and playback channels. With no audio output device every channel stays
// silent: playing then does nothing (the channel still counts as playing for its clip's
// length, so callers keep the same bookkeeping). While the app is in the background every
// channel is silent; what was playing plays again when the app returns.
#include <memory>
#include <string>

namespace platform::audio {

// True when the system has an audio output (asked once).
bool OutputAvailable();

class Clip {
 public:
  struct Data;
  Clip() = default;
  // A WAV file; invalid when unreadable.
  static Clip Load(const std::string& file, const std::string& name);
  bool Valid() const { return data_ != nullptr; }
  explicit operator bool() const { return Valid(); }
  std::string Name() const;
  std::string File() const;
  double Length() const;  // seconds, from the WAV header
  friend bool operator==(const Clip& a, const Clip& b) { return a.data_ == b.data_; }

 private:
  std::shared_ptr<Data> data_;
};

class Channel {
 public:
  Channel();
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void SetClip(const Clip& clip);
  Clip GetClip() const;
  void SetVolume(float volume);  // 0..1
  float Volume() const;
  void SetLoop(bool loop);
  bool Loop() const;
  void Play();
  void Stop();
  void Pause();
  bool IsPlaying() const;  // between Play and Stop/Pause
  // Whether a device actually plays (false when silent).
  bool Audible() const;

 struct Impl;  // the platform's side

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
