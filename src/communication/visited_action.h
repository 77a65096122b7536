#pragma once
// The `execute` and `clone` that every concrete action has, written once.
//
// A concrete action derives from `VisitedAction` of itself and of its base action; `execute`
// calls the visitor's overload for the concrete type and `clone` copies the whole object, so an
// action whose fields are values (texts, keys, containers, optionals, JSON objects) clones deeply.
//
//   class ZarnUpdateGameAction final : public VisitedAction<ZarnUpdateGameAction, GameAction> {
//   public:
//     using VisitedAction::VisitedAction;
//   };

#include <memory>

#include "communication/action.h"

namespace tavrel::communication {

template <typename Concrete, typename Base = Action>
class VisitedAction : public Base {
public:
  using Base::Base;

  void execute(ActionVisitor& visitor) const override { visitor.visit(static_cast<const Concrete&>(*this)); }
  std::unique_ptr<Action> clone() const override {
    return std::make_unique<Concrete>(static_cast<const Concrete&>(*this));
  }
};

}  // namespace tavrel::communication

// An action without fields.
#define TAVREL_EMPTY_ACTION(Name)                 \
  class Name final : public VisitedAction<Name> { \
  public:                                         \
    Name() = default;                             \
  }
