/*
 * Names the steps of the update flow and turns each into text. The numbers are written out because
 * they are shared with script code, so inserting or reordering a state must not shift the others.
 */
#pragma once
#include <cstdint>

// States of the update flow, held in CVersionMgr::mCheckUpdateState. Script code sees the same
// numbers; 4, 5, 10 and 13 are never set by the shell itself.
enum class UpdateDataState : std::int32_t {
  None = 0,
  StartLoadConfig = 1,
  LoadConfiging = 2,
  LoadConfiged = 3,
  StartLoadApkList = 4,
  LoadApkListing = 5,
  // The prompt's cancel button also sets this state, just before it requests data again.
  StartCheckUpdate = 6,
  CheckUpdateing = 7,
  StartDownloadUpdate = 8,
  Downloading = 9,
  DownloadFailed = 10,
  Downloaded = 11,
  ResLoading = 12,
  EnterGame = 13,
};

inline const char* UpdateDataStateName(UpdateDataState state) {
  // With no default case, compilers can warn when a new state lacks a name. A number outside the
  // list, such as 99 cast to the enum, falls through to "?".
  switch (state) {
    case UpdateDataState::None: return "None";
    case UpdateDataState::StartLoadConfig: return "StartLoadConfig";
    case UpdateDataState::LoadConfiging: return "LoadConfiging";
    case UpdateDataState::LoadConfiged: return "LoadConfiged";
    case UpdateDataState::StartLoadApkList: return "StartLoadApkList";
    case UpdateDataState::LoadApkListing: return "LoadApkListing";
    case UpdateDataState::StartCheckUpdate: return "StartCheckUpdate";
    case UpdateDataState::CheckUpdateing: return "CheckUpdateing";
    case UpdateDataState::StartDownloadUpdate: return "StartDownloadUpdate";
    case UpdateDataState::Downloading: return "Downloading";
    case UpdateDataState::DownloadFailed: return "DownloadFailed";
    case UpdateDataState::Downloaded: return "Downloaded";
    case UpdateDataState::ResLoading: return "ResLoading";
    case UpdateDataState::EnterGame: return "EnterGame";
  }
  return "?";
}
