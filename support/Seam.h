// A seam chosen at run time: code calls the implementation of T in force,
// which is by default a T itself (a base whose operations do nothing), and
// another layer installs its own when it loads (or a test for a scope).
// Implementations live as long as the process: static objects whose
// destructors do nothing, so the seam may be used from static destructors too.
#pragma once

template <class T>
class CSeam {
 public:
  static T& Current() { return *Slot(); }
  // Installs seam (null: the default); returns the seam it replaces, null
  // for the default.
  static T* Install(T* seam) {
    T*& slot = Slot();
    T* previous = slot;
    slot = seam != nullptr ? seam : &Default();
    return previous == &Default() ? nullptr : previous;
  }

 private:
  static T& Default() {
    static T none;
    return none;
  }
  static T*& Slot() {
    static T* current = &Default();
    return current;
  }
};

// Installs a seam for a scope and restores the previous one.
template <class T>
class CSeamScope {
 public:
  explicit CSeamScope(T& seam) : Previous(CSeam<T>::Install(&seam)) {}
  ~CSeamScope() { CSeam<T>::Install(Previous); }
  CSeamScope(const CSeamScope&) = delete;
  CSeamScope& operator=(const CSeamScope&) = delete;

 private:
  T* Previous;
};
