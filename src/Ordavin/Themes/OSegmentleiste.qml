import QtQuick

// A segmented choice: its OSegment children join into one bar, of which one is on.
Row {
}
