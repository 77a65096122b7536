#pragma once
// The download metrics report: one JSON document made from a finished download's `CdnMetrics`
// (release, builds, kind, settings, result, times, and per CDN what it fetched and how it
// failed, with totals over all CDNs).
//
//   Poco::JSON::Object report = internals::cdnMetricsData(metrics);
//   report.getObject("download_status")->getValue<std::string>("result");   // "succeeded"
//
// The record may still change while the report is made: each value is read under its own lock.

namespace Poco::JSON {
class Object;
}

namespace tavrel::content_system {

class CdnMetrics;

namespace internals {

Poco::JSON::Object cdnMetricsData(const CdnMetrics& metrics);

}  // namespace internals
}  // namespace tavrel::content_system
