#pragma once

#include <QByteArray>

// The windowing platforms this session offers, in Qt's names and in the order to try
// them, each followed by ";" as QT_QPA_PLATFORM lists them; empty when the environment
// names no display.
QByteArray sessionDisplayPlatforms();
