import QtQuick

// A small line drawing of one of the browse screens' symbols, in one colour, so a button can tint
// it by focus and selection: "magnifyingglass", "film", "play.tv", "tv.music.note", "gearshape",
// "filemenu.and.selection". Drawn on a 24 × 24 grid scaled to the item.
//   SymbolIcon { symbol: "film"; color: "white"; width: 30; height: 30 }
Canvas {
    id: icon

    property string symbol
    property color color: "white"

    implicitWidth: 30
    implicitHeight: 30
    onSymbolChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function screen(ctx, x, y, w, h) {
        ctx.beginPath()
        ctx.roundedRect(x, y, w, h, 2.5, 2.5)
        ctx.stroke()
        ctx.beginPath()
        ctx.moveTo(8, 20.5)
        ctx.lineTo(16, 20.5)
        ctx.stroke()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = icon.color
        ctx.fillStyle = icon.color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        switch (icon.symbol) {
        case "magnifyingglass":
            ctx.beginPath()
            ctx.arc(10, 10, 6.5, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.lineWidth = 2.6
            ctx.beginPath()
            ctx.moveTo(15, 15)
            ctx.lineTo(21, 21)
            ctx.stroke()
            break
        case "film":
            ctx.beginPath()
            ctx.roundedRect(3, 3, 18, 18, 2, 2)
            ctx.stroke()
            ctx.beginPath()
            ctx.moveTo(7.5, 3); ctx.lineTo(7.5, 21)
            ctx.moveTo(16.5, 3); ctx.lineTo(16.5, 21)
            ctx.moveTo(7.5, 12); ctx.lineTo(16.5, 12)
            ctx.stroke()
            for (const y of [7, 12, 17]) {
                ctx.fillRect(4, y - 1, 2, 2)
                ctx.fillRect(18, y - 1, 2, 2)
            }
            break
        case "play.tv":
            screen(ctx, 2, 3, 20, 14)
            ctx.beginPath()
            ctx.moveTo(10, 7)
            ctx.lineTo(15, 10)
            ctx.lineTo(10, 13)
            ctx.closePath()
            ctx.fill()
            break
        case "tv.music.note":
            screen(ctx, 2, 3, 20, 14)
            ctx.beginPath()
            ctx.ellipse(5, 9, 6.4, 4.6)
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(11, 12.5)
            ctx.lineTo(11, 6.5)
            ctx.lineTo(15.5, 7.8)
            ctx.stroke()
            break
        case "gearshape":
            ctx.translate(12, 12)
            for (let i = 0; i < 8; ++i) {
                ctx.fillRect(-1.8, -10.5, 3.6, 4)
                ctx.rotate(Math.PI / 4)
            }
            ctx.beginPath()
            ctx.arc(0, 0, 7, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(0, 0, 3, 0, 2 * Math.PI)
            ctx.stroke()
            break
        case "filemenu.and.selection":
            for (const [x, y] of [[3, 3], [13, 3], [3, 13]]) {
                ctx.beginPath()
                ctx.roundedRect(x, y, 8, 8, 1.5, 1.5)
                ctx.stroke()
            }
            ctx.beginPath()
            ctx.roundedRect(13, 13, 8, 8, 1.5, 1.5)
            ctx.fill()
            break
        }
    }
}
