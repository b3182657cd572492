#pragma once
// The namespaces of the metadata statements. The project's own three (metadata, cast and track) live under one
// host, chosen once here; a reserved example domain, so that no outside party ever answers for it.

#include <string_view>

// The host of the project's own namespaces.
inline constexpr std::u16string_view kMetadataHost = u"http://pemu.example";

inline constexpr std::u16string_view kMetadataNamespace = u"http://pemu.example/2004/11/metadata#";
inline constexpr std::u16string_view kCastNamespace = u"http://pemu.example/2004/11/cast#";
inline constexpr std::u16string_view kTrackNamespace = u"http://pemu.example/2004/11/track#";

// The RDF model and syntax namespace and the Dublin Core element set, version 1.1.
inline constexpr std::u16string_view kRdfSyntaxNamespace = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::u16string_view kDublinCoreNamespace = u"http://purl.org/dc/elements/1.1/";

static_assert(kMetadataNamespace.starts_with(kMetadataHost) && kCastNamespace.starts_with(kMetadataHost) &&
              kTrackNamespace.starts_with(kMetadataHost));
