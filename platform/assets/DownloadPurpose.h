#pragma once
// Why bundles are being downloaded; it decides what a failed fetch means to the next operation.
enum class DownloadPurpose {
  // The bundles of one key. A bundle whose fetch failed while another operation still holds the
  // failure fails here too, instead of being fetched again without anyone asking for a retry.
  Key,
  // Every bundle of a whole update, fetched ahead of the keys that need them. A failure keeps the
  // fetches (failed and running) until the handle is released, so the operations of the keys see
  // the same outcome.
  Update,
  // The bundle of an asset being loaded: a failed fetch is tried again.
  Load,
};
