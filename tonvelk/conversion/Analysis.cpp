/*
 * Measures a sound file in one pass and fills an Analysis from it. Measure must run first: the
 * shortfall, the frame count, the peaks and the loudness are read from the input and the scan once
 * the audio has gone through.
 */
#include "conversion/Analysis.h"

#include "common/Decibels.h"
#include "conversion/ShapedInput.h"
#include "input/AudioInput.h"
#include "input/InputFile.h"
#include "stages/SignalScan.h"

#include <cmath>

namespace tonvelk {

Analysis AnalyzeSoundFile(const std::string& input, const EncodeOptions& options, const WarningSink& warn,
                          const ReadProgress& progress)
{
    InputFile in(input);
    const std::unique_ptr<AudioInput> audio = OpenAudioInput(in, options.strict, warn);
    const TrimChoice trim = options.trim.value_or(TrimChoice{});
    // The scan takes its threshold as an amplitude factor, so -60 dB goes in as 0.001.
    SignalScan scan(static_cast<float>(DbToFactor(trim.db)), Metering::Range, trim.belowPeak);
    Measure(*audio, scan, progress);
    if (const std::string shortfall = audio->Shortfall(); !shortfall.empty()) {
        warn(AsWarning(shortfall));
    }
    Analysis analysis;
    analysis.rate = audio->Rate();
    analysis.channels = audio->Channels();
    analysis.seconds = static_cast<double>(audio->FramesRead()) / analysis.rate;
    analysis.samples = scan.Samples();
    analysis.peakDb = FactorToDb(scan.Peak());
    const LoudnessMeter& meter = *scan.Loudness();
    analysis.truePeakDb = FactorToDb(meter.TruePeak());
    analysis.lufs = meter.IntegratedLufs();
    // A missing range is stored as 0, while a missing loudness stays empty in lufs.
    analysis.rangeLu = meter.RangeLu().value_or(0.0);
    analysis.trim = trim;
    // Silent throughout: all of it is quiet at the start.
    const SampleRange sound =
        scan.SoundAbove(TrimSilence(options, scan)).value_or(SampleRange{scan.Samples(), scan.Samples()});
    // For a silent signal of 8000 samples the range is 8000 to 8000, giving silentStart 8000 and
    // silentEnd 0, so the quiet is not counted twice.
    analysis.silentStart = sound.begin;
    analysis.silentEnd = scan.Samples() - sound.end;
    // Otherwise gainDb stays empty, which differs from a computed gain of 0 dB.
    if (ChangesLevel(options.level)) {
        analysis.gainDb = FactorToDb(LevelFor(options, scan));
        analysis.leftSilent = LeftSilent(options, scan);
    }
    return analysis;
}

}  // namespace tonvelk
