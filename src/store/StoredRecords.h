/*
 * Declares the RecordTraits specialisations through which the templates of StoreContext find a
 * record's table, bind a record to a write statement and read one back from a result row.
 */
#pragma once

// The store-facing part of every record: its table and how it is bound and read.

#include "store/AxisPoleEmbedding.h"
#include "store/CanvasBoard.h"
#include "store/CanvasEdge.h"
#include "store/CanvasNode.h"
#include "store/CanvasZone.h"
#include "store/FindingOrigin.h"
#include "store/InfluenceEvidence.h"
#include "store/KnowledgeImport.h"
#include "store/MusicEmbedding.h"
#include "store/RecordTraits.h"

namespace lirn {

// Only declares the three functions: each needs one definition, or its use fails at link time. The
// specialisation must be seen before the first use of the traits for that record.
#define LIRN_DECLARE_RECORD_TRAITS(Record)                                                                   \
    template <> struct RecordTraits<Record> {                                                                \
        static const RecordTable &table();                                                                   \
        static void bind(QSqlQuery &query, const Record &record);                                            \
        static Record read(const QSqlQuery &query);                                                          \
    };

// A type added to this list also needs a case in recordTable() and a place in the schema that
// keeps it.
LIRN_DECLARE_RECORD_TRAITS(CanvasBoard)
LIRN_DECLARE_RECORD_TRAITS(CanvasNode)
LIRN_DECLARE_RECORD_TRAITS(CanvasZone)
LIRN_DECLARE_RECORD_TRAITS(CanvasEdge)
LIRN_DECLARE_RECORD_TRAITS(InfluenceEvidence)
LIRN_DECLARE_RECORD_TRAITS(MusicEmbedding)
LIRN_DECLARE_RECORD_TRAITS(AxisPoleEmbedding)
LIRN_DECLARE_RECORD_TRAITS(KnowledgeImport)
LIRN_DECLARE_RECORD_TRAITS(FindingOrigin)

#undef LIRN_DECLARE_RECORD_TRAITS

} // namespace lirn
