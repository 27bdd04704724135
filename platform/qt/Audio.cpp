/*
 * Plays WAV clips through QSoundEffect and keeps track of what each channel was asked to do, even
 * on a machine with no sound output. Clip::Load reads the length from the file's header, and a
 * Channel stores clip, volume and loop until Play creates the effect and applies them. All
 * channels register in one shared set, which the application state handler walks to stop sounds in
 * the background and start them again afterwards.
 */
#include "platform/ui/Audio.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QGuiApplication>
#include <QSoundEffect>
#include <set>
#include <QUrl>
#include <cstdint>
#include <fstream>
#include <vector>

namespace platform::audio {

bool OutputAvailable() {
  // -1 means not asked yet; the first answer is kept for the life of the process.
  static int available = -1;
  if (available < 0) available = QMediaDevices::audioOutputs().isEmpty() ? 0 : 1;
  return available == 1;
}

struct Clip::Data {
  std::string name, file;
  double length = 0;
};

namespace {
// Little-endian, lowest byte first: 10 B1 02 00 gives 0x0002B110, or 176400. The cast keeps a top
// byte of 0x80 or more from being shifted into the sign bit of an int.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Length in seconds from the RIFF header: data bytes over bytes per second.
bool WavLength(const std::string& file, double& seconds) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12)) return false;
  if (std::string(reinterpret_cast<char*>(head), 4) != "RIFF" || std::string(reinterpret_cast<char*>(head + 8), 4) != "WAVE")
    return false;
  uint32_t byteRate = 0;
  // Walks the chunks until "data" is found; the bound ends the search in a file with very many
  // chunks. "fmt " has to come first, since the length needs its byte rate.
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char ch[8];
    if (!in.read(reinterpret_cast<char*>(ch), 8)) return false;
    std::string id(reinterpret_cast<char*>(ch), 4);
    uint32_t size = Le32(ch + 4);
    if (id == "fmt ") {
      std::vector<unsigned char> fmt(size);
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt.data()), size)) return false;
      byteRate = Le32(fmt.data() + 8);
    } else if (id == "data") {
      if (byteRate == 0) return false;
      // With 352800 data bytes at 176400 bytes per second this gives 2.0 seconds.
      seconds = static_cast<double>(size) / byteRate;
      return true;
    } else {
      // Chunks are padded to an even size, so a chunk of 5 bytes is skipped as 6.
      in.seekg(size + (size & 1), std::ios::cur);
    }
    if (size & 1 && id == "fmt ") in.seekg(1, std::ios::cur);
  }
  return false;
}
}  // namespace

Clip Clip::Load(const std::string& file, const std::string& name) {
  double len = 0;
  // A file that cannot be read or is not a usable WAV gives an empty clip, which Play ignores.
  if (!WavLength(file, len)) return Clip();
  Clip c;
  c.data_ = std::make_shared<Data>();
  c.data_->name = name;
  c.data_->file = file;
  c.data_->length = len;
  return c;
}

std::string Clip::Name() const { return data_ ? data_->name : std::string(); }
std::string Clip::File() const { return data_ ? data_->file : std::string(); }
double Clip::Length() const { return data_ ? data_->length : 0; }

struct Channel::Impl {
  std::unique_ptr<QSoundEffect> effect;  // only with an output device
  Clip clip;
  float volume = 1;
  bool loop = false;
  // What the caller asked for, not what is heard; only Stop and Pause clear it.
  bool playing = false;
  bool held = false;  // stopped while the app is in the background; plays again when it returns
};

namespace {
// Every channel, so that the app going to the background silences them all and its
// return brings back what was playing. Main thread only, like the channels.
std::set<Channel::Impl*>& Channels() {
  static std::set<Channel::Impl*> all;
  return all;
}

void FollowApplicationState() {
  static bool connected = false;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Each new channel calls this, so if the first ones are made before the application object, a
  // later one makes the connection.
  if (connected || !app) return;
  connected = true;
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    for (Channel::Impl* c : Channels()) {
      if (!c->effect) continue;
      // Only a sound that is really running is held; a one-shot that has already ended is not
      // replayed on return.
      if (!active && c->playing && c->effect->isPlaying()) {
        c->effect->stop();
        c->held = true;
      } else if (active && c->held) {
        c->held = false;
        // Stop or Pause may have come while the app was away, so the request is checked again.
        if (c->playing) c->effect->play();
      }
    }
  });
}
}  // namespace

Channel::Channel() : impl_(std::make_unique<Impl>()) {
  Channels().insert(impl_.get());
  FollowApplicationState();
}
// The set holds raw pointers, so the entry must go before impl_ is freed, or the state handler
// would touch a dead channel.
Channel::~Channel() { Channels().erase(impl_.get()); }

void Channel::SetClip(const Clip& clip) {
  // Setting the same clip again leaves a running sound alone.
  if (clip == impl_->clip) return;
  impl_->clip = clip;
  if (impl_->effect) {
    impl_->effect->stop();
    impl_->effect->setSource(clip ? QUrl::fromLocalFile(QString::fromStdString(clip.File())) : QUrl());
  }
}
Clip Channel::GetClip() const { return impl_->clip; }
void Channel::SetVolume(float v) {
  impl_->volume = std::clamp(v, 0.f, 1.f);
  if (impl_->effect) impl_->effect->setVolume(impl_->volume);
}
float Channel::Volume() const { return impl_->volume; }
void Channel::SetLoop(bool loop) {
  impl_->loop = loop;
  if (impl_->effect) impl_->effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
}
bool Channel::Loop() const { return impl_->loop; }

void Channel::Play() {
  if (!impl_->clip) return;
  impl_->playing = true;
  if (!OutputAvailable()) return;  // silent machine: nothing to drive
  // Created at the first audible Play; whatever was set earlier exists only in Impl, hence the
  // source, volume and loop count are applied here.
  if (!impl_->effect) {
    impl_->effect = std::make_unique<QSoundEffect>();
    impl_->effect->setSource(QUrl::fromLocalFile(QString::fromStdString(impl_->clip.File())));
  }
  impl_->effect->setVolume(impl_->volume);
  impl_->effect->setLoopCount(impl_->loop ? QSoundEffect::Infinite : 1);
  impl_->effect->play();
}

void Channel::Stop() {
  impl_->playing = false;
  impl_->held = false;
  if (impl_->effect) impl_->effect->stop();
}

void Channel::Pause() {
  // A sound effect cannot pause; it stops and plays again from the start.
  impl_->playing = false;
  if (impl_->effect) impl_->effect->stop();
}

bool Channel::IsPlaying() const { return impl_->playing; }
bool Channel::Audible() const { return impl_->effect && impl_->effect->isPlaying(); }

}  // namespace platform::audio
