#pragma once

// What a Create writes. The settings keep it as this number ("Save What Index"), so a
// value never changes once given; a new output takes the next number (and becomes
// kLastOutputKind) and a row in the table of outputs (writers/Outputs.cpp). Switches over it
// have no default, so the compiler names every place a new output must be handled.
enum class OutputKind { ShortcutFolder = 0, BookmarkFile = 1, JsonFile = 2 };

inline constexpr OutputKind kFirstOutputKind = OutputKind::ShortcutFolder;
inline constexpr OutputKind kLastOutputKind = OutputKind::JsonFile;

// The kind a stored number names; a number no kind has is the folder, a first start's choice.
// The numbers run without a gap from the first kind to the last (the table of outputs has a
// row for each and checks so).
constexpr OutputKind outputKindFromNumber(int number)
{
    if (number < static_cast<int>(kFirstOutputKind) || number > static_cast<int>(kLastOutputKind))
        return OutputKind::ShortcutFolder;
    return static_cast<OutputKind>(number);
}

constexpr int outputKindNumber(OutputKind kind)
{
    return static_cast<int>(kind);
}
