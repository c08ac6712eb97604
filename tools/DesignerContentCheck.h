#pragma once
#include <string>
#include <utility>
#include <vector>

// Reads every sprite atlas ("*.atlas.json") and scene-object template ("*.template.json") of one
// bundle folder the way the shell will, so that a broken one fails the build instead of the game.
// std::runtime_error naming the file and what is wrong. Returns how many were checked.
int CheckDesignerContent(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries);
