#pragma once
// Makes the foundation's value types known to Qt's meta-type system under fixed names, so
// that queued signals can carry them. Signatures may spell a type with or without its
// namespaces ("fundamentals::ReturnCode", "tavrel::fundamentals::ReturnCode").
//
//   int main(int argc, char** argv) {
//     tavrel::fundamentals::registerQtMetaTypes();   // before any queued connection
//     ...
//   }
//
// Code that puts these types into a `QVariant` includes "fundamentals/qt_meta_type_declarations.h".

namespace tavrel::fundamentals {

// Once per process at start-up; calling it again registers nothing new.
void registerQtMetaTypes();

}  // namespace tavrel::fundamentals
