// Mandarin speech: espeak-ng in its synchronous mode (the samples come to a callback, the
// library plays nothing itself) on a worker thread, played from memory by a QAudioSink.
#include "platform/ui/Speech.h"

#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/ui/Audio.h"
#include "platform/core/Diagnostics.h"

namespace platform::speech {
namespace {

// The library keeps global state: one synthesis at a time, app wide.
std::mutex& SynthMutex() {
  static std::mutex m;
  return m;
}

struct Collect {
  std::vector<int16_t>* out;
  const std::atomic<bool>* cancel;
};

int OnSamples(short* wav, int count, espeak_EVENT* events) {
  auto* c = events ? static_cast<Collect*>(events->user_data) : nullptr;
  if (!c) return 0;
  if (c->cancel && c->cancel->load()) return 1;  // 1 asks the library to stop
  if (wav && count > 0) c->out->insert(c->out->end(), wav, wav + count);
  return 0;
}

// The library and the codecs it brings are loaded when something is first read aloud, not
// with the app: a start that reads nothing aloud maps none of them.
struct Library {
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
  decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
};

// The library, loaded on the first call; nothing (and on the first call, why) when it
// cannot be used.
const Library* Load(std::string* why) {
  static Library lib;
  static bool tried = false, ok = false;
  if (tried) return ok ? &lib : nullptr;
  tried = true;
  void* handle = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    *why = std::string("espeak-ng's library could not be loaded") + (reason ? std::string(": ") + reason : "");
    return nullptr;
  }
  lib.initialize = reinterpret_cast<decltype(lib.initialize)>(dlsym(handle, "espeak_Initialize"));
  lib.setSynthCallback = reinterpret_cast<decltype(lib.setSynthCallback)>(dlsym(handle, "espeak_SetSynthCallback"));
  lib.setVoiceByName = reinterpret_cast<decltype(lib.setVoiceByName)>(dlsym(handle, "espeak_SetVoiceByName"));
  lib.synth = reinterpret_cast<decltype(lib.synth)>(dlsym(handle, "espeak_Synth"));
  ok = lib.initialize && lib.setSynthCallback && lib.setVoiceByName && lib.synth;
  if (!ok) *why = "espeak-ng's library lacks its functions";
  return ok ? &lib : nullptr;
}

// Sets the library up once; the sample rate, or 0 with the reason.
int Initialised(std::string* error) {
  static int rate = -2;
  static std::string why;
  if (rate == -2) {
    const Library* lib = Load(&why);
    if (!lib) {
      rate = -1;
    } else if ((rate = lib->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0)) <= 0) {
      why = "espeak-ng could not start (its data missing)";
    } else {
      lib->setSynthCallback(OnSamples);
      if (lib->setVoiceByName("cmn") != EE_OK) {
        why = "espeak-ng has no Mandarin voice \"cmn\"";
        rate = -1;
      }
    }
  }
  if (rate <= 0 && error) *error = why;
  return rate > 0 ? rate : 0;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

Pcm SynthesizeLocked(const std::string& text, const std::atomic<bool>* cancel, std::string* error) {
  Pcm pcm;
  if (Blank(text)) {
    if (error) *error = "nothing to say";
    return pcm;
  }
  std::lock_guard lock(SynthMutex());
  const int rate = Initialised(error);
  if (rate == 0) return pcm;
  Collect collect{&pcm.samples, cancel};
  std::string unused;
  const espeak_ERROR rc = Load(&unused)->synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                       espeakCHARS_UTF8, nullptr, &collect);
  if (rc != EE_OK) {
    if (error) *error = "espeak-ng refused the text";
    pcm.samples.clear();
    return pcm;
  }
  pcm.sampleRate = rate;
  return pcm;
}

// What the worker hands over: written by it, read by the main thread once `ready` is set.
struct Handover {
  std::atomic<bool> cancel{false};
  std::atomic<bool> ready{false};
  Pcm pcm;
  std::string error;
};

// The one reading under way. Main thread only; the worker touches nothing but its handover,
// and a frame hook of the engine picks the audio up from there.
struct Reader {
  int ticket = 0;
  int lastTicket = 0;
  double seconds = 0;
  double silentUntil = -1;  // engine real time; -1 when not silently playing
  std::thread worker;
  std::shared_ptr<Handover> handover;
  Engine* hookEngine = nullptr;
  int hook = 0;
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<QBuffer> buffer;
  QByteArray bytes;

  ~Reader() { EndWorker(); }

  bool Synthesizing() const { return handover != nullptr; }
  void EndWorker() {
    if (handover) handover->cancel.store(true);
    if (worker.joinable()) worker.join();
    handover.reset();
    if (hook != 0 && hookEngine && Engine::Current() == hookEngine) hookEngine->RemoveHook(hook);
    hook = 0;
    hookEngine = nullptr;
  }
  void EndPlayback() {
    if (sink) {
      sink->disconnect();
      sink->stop();
    }
    sink.reset();
    buffer.reset();
    bytes.clear();
    silentUntil = -1;
  }
  // Each frame while synthesizing: plays the audio once it is there.
  void Poll() {
    if (!handover || !handover->ready.load()) return;
    std::shared_ptr<Handover> done = handover;
    EndWorker();
    if (done->pcm.samples.empty()) {
      Report(LogLevel::Warning, "Speech: nothing read aloud: " + done->error);
      Finish();
      return;
    }
    Play(done->pcm);
  }
  void Play(const Pcm& pcm) {
    seconds = pcm.Seconds();
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!audio::OutputAvailable() || device.isNull() || !device.isFormatSupported(format)) {
      Engine* engine = Engine::Current();
      silentUntil = (engine ? engine->RealTime() : 0) + seconds;
      return;
    }
    bytes = QByteArray(reinterpret_cast<const char*>(pcm.samples.data()),
                       static_cast<qsizetype>(pcm.samples.size() * sizeof(int16_t)));
    buffer = std::make_unique<QBuffer>(&bytes);
    buffer->open(QIODevice::ReadOnly);
    sink = std::make_unique<QAudioSink>(device, format);
    const int mine = ticket;
    QObject::connect(sink.get(), &QAudioSink::stateChanged, sink.get(), [this, mine](QAudio::State state) {
      if (state == QAudio::IdleState && ticket == mine) {
        // Not from inside the sink's own signal: it goes at the next frame.
        if (Engine* engine = Engine::Current()) engine->Post([this, mine] {
          if (ticket == mine) Finish();
        });
      }
    });
    sink->start(buffer.get());
  }
  void Finish() {
    EndPlayback();
    ticket = 0;
    seconds = 0;
  }
};

Reader& TheReader() {
  static Reader r;
  return r;
}

}  // namespace

Pcm Synthesize(const std::string& text, std::string* error) { return SynthesizeLocked(text, nullptr, error); }

bool Audible() { return audio::OutputAvailable() && !QMediaDevices::defaultAudioOutput().isNull(); }

int Speak(const std::string& text) {
  Stop();
  Engine* engine = Engine::Current();
  if (Blank(text) || !engine) return 0;
  Reader& r = TheReader();
  r.ticket = ++r.lastTicket;
  r.handover = std::make_shared<Handover>();
  r.worker = std::thread([text, handover = r.handover] {
    handover->pcm = SynthesizeLocked(text, &handover->cancel, &handover->error);
    handover->ready.store(true);
  });
  r.hookEngine = engine;
  r.hook = engine->AddUpdateHook([] { TheReader().Poll(); });
  return r.ticket;
}

void Stop() {
  Reader& r = TheReader();
  r.EndWorker();
  r.EndPlayback();
  r.ticket = 0;
  r.seconds = 0;
}

int Speaking() {
  Reader& r = TheReader();
  if (r.ticket == 0) return 0;
  if (r.Synthesizing() || r.sink) return r.ticket;
  if (r.silentUntil >= 0) {
    Engine* engine = Engine::Current();
    if (engine && engine->RealTime() < r.silentUntil) return r.ticket;
    r.Finish();
  }
  return 0;
}

double SpokenSeconds() { return TheReader().seconds; }

}  // namespace platform::speech
