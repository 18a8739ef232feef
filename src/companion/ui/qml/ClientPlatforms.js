.pragma library

// Symbol and label of each client device family.
const table = {
    "iPhone": { symbol: "iphone", label: "iPhone" },
    "iPad": { symbol: "ipad", label: "iPad" },
    "visionPro": { symbol: "visionpro", label: "Vision Pro" },
    "watch": { symbol: "applewatch", label: "Watch" },
    "mac": { symbol: "macmini", label: "Mac" }
}

function symbol(platform) { return (table[platform] || table["iPhone"]).symbol }
function label(platform) { return (table[platform] || table["iPhone"]).label }
