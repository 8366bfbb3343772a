import QtQuick
import Tavio

// A styled text: `content` (a textViewContent) resolved once, `textStyle` one of TextViewStyle's
// styles, or an explicit `pointSize`/`weightOverride`. The text is white whatever the style; where the
// style sets no size or weight (inherit sets neither) it is 29 px and of normal weight. A caller's own
// font or colour wins.
//   TextView { content: TextViewStyle.key("button_play"); textStyle: TextViewStyle.Headline }
Text {
    id: root

    property var content
    property int textStyle: TextViewStyle.defaultStyle
    property int pointSize: 0    // > 0: the system font at this size with `weightOverride`
    property int weightOverride: Font.Normal

    text: content ? content.shownText : ""
    textFormat: Text.PlainText
    color: "white"
    font.pixelSize: pointSize > 0 ? pointSize
                  : TextViewStyle.pixelSize(textStyle) > 0 ? TextViewStyle.pixelSize(textStyle) : 29
    font.weight: pointSize > 0 ? weightOverride
               : TextViewStyle.weight(textStyle) >= 0 ? TextViewStyle.weight(textStyle) : Font.Normal
}
