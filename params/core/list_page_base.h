// The base of pages that follow the common list pattern: per-channel item
// records of one DaDed parameter type, described by one ListPageLayout. It
// offers GetAll and SetAll; a page that also offers the one-channel get
// overrides GetChannel with GetCachedChannel. A page is then little more than
// its record table:
//
//   // lens_shade.h
//   class LensShade : public ListPageBase {
//    public:
//     static constexpr uint32_t kPageCode = 592;
//     LensShade();
//   };
//   // lens_shade.cpp: the table, then
//   namespace { constexpr ListPageLayout kLayout{LensShade::kPageCode, kRecord}; }
//   LensShade::LensShade() : ListPageBase(kLayout) {}
#pragma once

#include <cstdint>
#include <string>

#include "base/record_fields.h"
#include "base/record_list.h"
#include "params/core/page_patterns.h"
#include "params/core/param_base.h"

class ListPageBase : public CParamBase {
 public:
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 protected:
  // `layout` must outlive the page (a constant of the page's file).
  explicit ListPageBase(const ListPageLayout& layout);

  // The run-time inputs of a conversion, taken at every get (the device's
  // counts, from the operation's connection). A set converts with those of
  // the last get, since that get shaped the JSON being sent back.
  virtual FieldContext MakeGetContext() const;

  // The DaDed parameter type of the operation being run: the layout's, unless
  // the page keeps its records under a type that depends on the device.
  virtual int32_t ParamType() const;

  // Re-reads channel c into its cached record and answers it as one object;
  // "err" without a cached record for c (a GetAll comes first).
  std::string GetCachedChannel(int channel);

 private:
  ListPageLayout LayoutNow() const;

  const ListPageLayout& m_layout;
  RecordList m_records;
  FieldContext m_setContext;
};
