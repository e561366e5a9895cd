// A copy of a constexpr description with one member changed: the chained
// builders of the record and page tables (.GetOnly(), .Type(522)) are each
// one of these.
#pragma once

template <class S, class T, class V>
constexpr S WithMember(S copy, T S::*member, V value) {
  copy.*member = static_cast<T>(value);
  return copy;
}
