#pragma once
// Records that remember whether they changed since they were last stored or sent.
//
//   if (stat.IsChanged()) { upload(stat); stat.Commit(); }

namespace zarn {

class IChangable {
public:
  virtual ~IChangable() = default;
  virtual bool IsChanged() const = 0;
  // Clears the changed mark.
  virtual void Commit() = 0;
};

}  // namespace zarn
