#include "converter/CommandLine.h"

QString BuildConverterCommandLine(const QString &inputPath)
{
    return QLatin1String(ConverterName) + QLatin1String(" \"") + inputPath
         + QLatin1String("\" \"") + inputPath + QLatin1String(".bin\"");
}

QStringList ConverterArguments(const QString &inputPath)
{
    return {inputPath, inputPath + QLatin1String(tonvelk::kOutputSuffix)};
}
