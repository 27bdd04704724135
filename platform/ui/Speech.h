#pragma once
// Reading texts aloud in Mandarin: espeak-ng synthesizes into memory, the audio output
// plays it. One voice for the whole app: speaking a text stops the one before. Without an
// audio output device speaking is silent but keeps its bookkeeping: the text counts as
// spoken for the length of its audio, on the engine's clock.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::speech {

struct Pcm {
  int sampleRate = 0;  // mono, 16-bit
  std::vector<int16_t> samples;
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};

// Mandarin (voice "cmn") audio of a UTF-8 text. No samples when the text is blank or the
// synthesizer or its voice is missing; `error` then says which.
Pcm Synthesize(const std::string& text, std::string* error = nullptr);

// Whether speaking can be heard (the system has an audio output).
bool Audible();

// Starts reading the text (stopping any other); synthesis runs off the main thread and the
// audio follows when it is ready. Returns the reading's ticket, 0 when there is nothing to
// say. The engine must be running its frames.
int Speak(const std::string& text);
// Ends the current reading, synthesizing or playing, at once.
void Stop();
// The ticket of the reading under way (being synthesized or played), 0 when quiet.
int Speaking();
// The current reading's audio length in seconds, 0 before it is synthesized.
double SpokenSeconds();

}  // namespace platform::speech
