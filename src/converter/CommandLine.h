#pragma once

#include "contract/Names.h"

#include <QString>
#include <QStringList>

// The converter's file name; it is looked for, never taken from the current
// directory.
inline constexpr const char* ConverterName = tonvelk::kConverterFileName;

// The converter's arguments: the input path, then the input path with the
// output suffix (".bin") appended, each passed on as it stands.
QStringList ConverterArguments(const QString& inputPath);
