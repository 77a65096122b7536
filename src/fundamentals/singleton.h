#pragma once
// `Singleton` gives a class exactly one instance per process. The class derives from it
// privately, befriends it, and is then reached only through `Instance()`.
//
//   class Settings : private Singleton<Settings, std::mutex> {
//     friend class Singleton<Settings, std::mutex>;
//     Settings();
//   public:
//     using Singleton<Settings, std::mutex>::Instance;
//   };
//   Settings& settings = Singleton<Settings, std::mutex>::Instance();
//
// The first call builds the instance (thread-safe); an exception of the constructor reaches
// that caller and the next call tries again. The instance is destroyed when the process exits.

namespace tavrel::fundamentals {

// `Mutex` names the kind of lock of the one-time construction; the language's guarded
// initialisation of function statics provides it.
template <typename T, typename Mutex>
class Singleton {
public:
  static T& Instance() {
    static T instance;
    return instance;
  }

protected:
  Singleton() = default;
  ~Singleton() = default;
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;
};

}  // namespace tavrel::fundamentals
