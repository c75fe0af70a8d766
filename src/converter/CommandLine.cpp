/*
 * Pairs the input path with its output path: a.wav, then a.wav.bin.
 */
#include "converter/CommandLine.h"

QStringList ConverterArguments(const QString& inputPath)
{
    return {inputPath, inputPath + QLatin1String(tonvelk::kOutputSuffix)};
}
