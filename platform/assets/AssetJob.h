#pragma once
// Work of the asset service that takes more than one frame: advanced in every Completions phase
// until it has decided its operation's result. Owned by the service.
class AssetJob {
 public:
  virtual ~AssetJob() = default;
  // True once the operation's result is decided (or the job has nothing left to do).
  virtual bool Advance() = 0;
  // The operation was released: stop transfers and requests now.
  virtual void Cancel() = 0;
  // The service is going away with the job unfinished.
  virtual void Abort() = 0;
};
