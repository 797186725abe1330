#pragma once
// A visitor made of lambdas: std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, v).

namespace tarvek::util {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace tarvek::util
