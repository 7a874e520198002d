#pragma once

#include <QString>

#include <optional>

namespace lirn {

/// The display title of the first music card of a board document that is not a placeholder,
/// trimmed; a title of 43 characters or more becomes its first 41 characters, trimmed of
/// blanks, and "…". None for text that is not a JSON object with a "nodes" array of objects,
/// or without such a card. Characters are user-perceived characters.
std::optional<QString> boardTitleFromSnapshot(const QString &snapshotJSON);

/// The name a draft board takes from a research prompt: trimmed, runs of white space made one
/// space, cut like a title (41 characters, trimmed at the end, and "…" from 43 on), the first
/// character upper-cased. None for a blank prompt.
std::optional<QString> draftTitleFromPrompt(const QString &prompt);

} // namespace lirn
